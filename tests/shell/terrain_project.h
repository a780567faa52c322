// Terrain models and sections laid out on disk for the tests of the commands that read a model.
#pragma once

#include "shell_fixture.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "terrain/forms/Dialogo_DTM.h"

#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace shelltest {

// A square of 10 m cells (40 x 40 m unless told, from (x0, y0)) of points on the plane
// z = level + slope x + slopeY y, triangulated and stored beside the points file as the
// project's model.
inline void storeSquareModel(const QString &base, double level, double slope = 0, int cells = 4, double x0 = 0, double y0 = 0,
                             double slopeY = 0)
{
    QByteArray enq;
    int n = 0;
    for (int i = 0; i <= cells; ++i)
        for (int j = 0; j <= cells; ++j) {
            const double x = x0 + 10.0 * i, y = y0 + 10.0 * j;
            enq += QStringLiteral("%1\r\nP%1\r\n%2\r\n%3\r\n%4\r\n\r\n\r\n")
                       .arg(++n)
                       .arg(x, 0, 'f', 3)
                       .arg(y, 0, 'f', 3)
                       .arg(level + slope * x + slopeY * y, 0, 'f', 7)
                       .toLatin1();
        }
    testsupport::writeBytes(base + ".ENQ", enq);
    terrain::TDialogo_DTM dtm;
    dtm.StartDtm(base + ".ENQ", nullptr, terrain::TDtmWindows());
    dtm.Engine().Triangulate();
    ASSERT_TRUE(dtm.Engine().Valid);
    ASSERT_TRUE(dtm.Engine().SaveModel());
}

// The main window on the recording double, idle, with the scripted dialogs; `open` makes a new
// project of that name in the work folder, its base name `base`.
class TModelProjectTest : public ::testing::Test {
protected:
    struct TIdleWindow : Tmainform {
        TIdleWindow() { FirstIdle(); }
    };
    TShellFixture fx;
    TIdleWindow w;
    testsupport::ScriptedDialogs dialogs;
    QString base;

    void open(const char *name)
    {
        createProject(w, dialogs, fx.project(name));
        base = w.BaseName();
    }
};

// Another project's model (at the base name `other`, its folder made, with a project file of its
// own), as a command is pointed at it: the same square as storeSquareModel's.
inline QString storeOtherProjectModel(const QString &other, double level, double slope = 0, int cells = 4, double x0 = 0,
                                      double y0 = 0, double slopeY = 0)
{
    QDir().mkpath(QFileInfo(other).absolutePath());
    storeSquareModel(other, level, slope, cells, x0, y0, slopeY);
    testsupport::writeBytes(other + ".TOP", "[GENERALE]\r\nVER@=26\r\nRIGA1@=Altro\r\n");
    return other;
}

// The sections' chooser with every section ticked, confirmed.
inline void chooseEverySection(QDialog &d)
{
    testsupport::FormDriver form(&d);
    for (int row = 0; row < form.find<QTreeWidget>(QStringLiteral("Lista_sezione"))->topLevelItemCount(); ++row)
        form.tickItem(QStringLiteral("Lista_sezione"), row);
    form.click(QStringLiteral("BitBtn1"));
}

// Two free sections across the model at N 20 and N 30, from E 5 to E 35, their origins at E 20.
inline QByteArray twoSections()
{
    QStringList sez{"[GENERALI]", "NUMERO=2", "UCODICE=2", ""};
    for (int s = 1; s <= 2; ++s) {
        sez << QString("[SEZIONE%1]").arg(s) << QString("CODICE=%1").arg(s) << QString("SEZIONE=S%1").arg(s) << "E1=5.000"
            << QString("N1=%1.000").arg(10 + 10 * s) << "E2=35.000" << QString("N2=%1.000").arg(10 + 10 * s) << "Asse="
            << "Progr.=0.000" << "Origine=15.000" << "TIPO=0" << "NOMETIPO=0" << "QUOTA_T=0.000" << "QUOTA_P=0.000";
        for (int q = 1; q <= 8; ++q)
            sez << QString("QUOTA_%1=0.000").arg(q);
        sez << "FLAG_QUOTE=0" << "COMMENTO=" << "CODICEFIGLIASX=0" << "CODICEFIGLIADX=0" << "CODICEGENITORE=0" << "";
    }
    return sez.join("\r\n").toLatin1();
}

using TFiles = QMap<QString, QByteArray>;

// Every file under the folder, by path, with its bytes.
inline TFiles filesUnder(const QString &folder)
{
    TFiles out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path, testsupport::readBytes(path));
    }
    return out;
}

// The files under the folder are those it held, byte for byte.
inline void expectFilesAsBefore(const TFiles &before, const QString &folder)
{
    const TFiles after = filesUnder(folder);
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
}

} // namespace shelltest
