// Every kind of file the points book's "Importa" offers, given a file with one line that
// gives no point: the box names that line (for a drawing, the entity and its vertex).
#include "formcoord_fixture.h"

#include "support/core/testsupport.h"

#include <QDialog>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>
#include <map>

using platform::dialogs::Kind;

namespace {

using Fx = TFormCoordFixture;

struct TSample {
    QString file;
    QByteArray bytes;
    QString named; // what the box says of the line left out
    testsupport::ScriptedDialogs::TFormScript filter;
};

QByteArray fixedWires()
{
    QByteArray data;
    for (float e : {1000.0f, std::numeric_limits<float>::quiet_NaN(), 1020.0f}) {
        char b[10];
        qToLittleEndian(e, b);
        qToLittleEndian(2000.0f, b + 4);
        qToLittleEndian(qint16(1), b + 8);
        data.append(b, 10);
    }
    return data;
}

// One sample by each pattern the import's filter offers (lower case).
std::map<QString, TSample> samples()
{
    const auto pressOk = [](QDialog &d) { testsupport::FormDriver(&d).click("BitBtn1"); };
    return {
        {"*.txt", {"misti.txt", "K1;100;200;3\r\nK2;1x0;200;3\r\nK3;300;200;3\r\n", "Non leggibili: righe 2", pressOk}},
        {"*.csv", {"misti.csv", "L1;100;250;3\r\nL2;1x0;250;3\r\nL3;300;250;3\r\n", "Non leggibili: righe 2", {}}},
        {"*.coo", {"punti.coo", "C1 100 x 400 x 3\r\nC2 1y0 x 410 x 3\r\nC3 120 x 420 x 3\r\n", "Non leggibili: righe 2", {}}},
        {"*.pqr", {"punti.pqr", "Q1,100,300,3\r\nQ2,1x0,300,3\r\nQ3,120,300,3\r\n", "Non leggibili: righe 2", {}}},
        {"*.gsi",
         {"punti.gsi",
          "110001+00000G01 81..00+00100000 82..00+00900000 83..00+00010000\r\n"
          "110002+00000G02 81..00+00110000 82..00+00900000\r\n"
          "110003+00000G03 81..00+00120000 82..00+00900000 83..00+00010000\r\n",
          "Coordinate incomplete (E, N e Q): righe 2",
          {}}},
        {"fili.dat", {"fili.dat", fixedWires(), "Non leggibili: righe 2", {}}},
        {"*.dxf",
         {"facce.dxf",
          "0\nSECTION\n2\nENTITIES\n"
          "0\nPOINT\n8\n0\n10\n505.0\n20\n505.0\n30\n1.0\n"
          "0\n3DFACE\n8\n0\n10\n500.0\n20\n500.0\n30\n1.0\n11\n510.0\n21\n500.0\n31\n2.0\n"
          "12\n505.0\n22\n505.0\n32\n9.0\n13\n505.0\n23\n505.0\n33\n9.0\n"
          "0\nENDSEC\n0\nEOF\n",
          "vertice 3: Punto già presente nel libretto nella stessa posizione",
          [](QDialog &d) {
              testsupport::FormDriver f(&d);
              f.click("Radio_entita_1"); // the points
              f.click("Radio_linee_3");  // the faces
              f.click("BitBtn1");
          }}},
    };
}

} // namespace

TEST_F(Fx, EveryKindOfTheImportNamesTheLineItLeavesOut)
{
    open();
    // The kinds the window offers: the patterns of its open dialog's filter.
    dialogs.expectFile(Kind::OpenFile, QString());
    drive->click("import_butt");
    ASSERT_FALSE(dialogs.shown().isEmpty());
    const QString filter = dialogs.shown().last().filter;
    QStringList patterns;
    const QRegularExpression pattern(QStringLiteral("\\(([^)]*)\\)"));
    for (auto it = pattern.globalMatch(filter); it.hasNext();)
        patterns << it.next().captured(1).toLower().split(u' ', Qt::SkipEmptyParts);
    ASSERT_GE(patterns.size(), 7) << filter.toStdString();
    const auto all = samples();
    for (const QString &p : std::as_const(patterns)) {
        // A drawing is turned into a DXF by the CAD window and read as one; "*" is any of them.
        if (p == "*.dwg" || p == "*")
            continue;
        SCOPED_TRACE(p.toStdString());
        const auto it = all.find(p);
        ASSERT_NE(it, all.end()) << "no sample for a kind the import offers";
        const TSample &s = it->second;
        testsupport::writeBytes(path(s.file), s.bytes);
        dialogs.expectFile(Kind::OpenFile, path(s.file));
        if (s.filter)
            dialogs.expectForm(s.filter);
        dialogs.expectMessage();
        const qsizetype before = dialogs.messages().size();
        drive->click("import_butt");
        EXPECT_TRUE(dialogs.allUsed());
        ASSERT_EQ(dialogs.messages().size(), before + 1);
        EXPECT_TRUE(dialogs.messages().last().contains(s.named)) << dialogs.messages().last().toStdString();
    }
}
