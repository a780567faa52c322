// Earthwork volumes on the real CAD module: "Sezioni " from the main menu, the axis chosen,
// "Calcola il volume" applied to every stretch of an axis of 20 sections with a viaduct stretch;
// the totals shown, and the quantities file, both exports, the listing and the image written;
// the listing then shown in the text window through "Stampa Tabulati".
#include "alignment/forms/FormPolig.h"
#include "foundation/core/ListingArchive.h"
#include "platform/core/classregistry.h"
#include "sections/forms/form_polig_sez.h"
#include "shell/REMain.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace volumesendtoend {

using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

// Section n (1..20) of "Asse" at 10 (n - 1): ground level `ground` across 40 m, the project a
// 10 m platform at 100. Sections 10 and 11 are a viaduct's ends.
QByteArray axisSection(int n, double ground, const QString &groundLayer, const QString &projectLayer)
{
    const double p = 10.0 * (n - 1);
    QByteArray s = QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=20.000\r\nE2=%2\r\nN2=-20.000\r\n"
                                  "Asse=Asse\r\nProgr.=%2\r\nOrigine=20.000\r\n")
                       .arg(n)
                       .arg(p, 0, 'f', 3)
                       .toLatin1();
    if (n == 10 || n == 11)
        s += "TIPO=1\r\nNOMETIPO=STANDARD\r\n[EX_STRADALE_@" + QByteArray::number(n) + "]\r\nESISTE=1\r\nTIPOSCARPA="
             + (n == 10 ? "5" : "1") + "\r\n";
    const QByteArray code = QByteArray::number(n);
    const QByteArray level = QByteArray::number(ground, 'f', 3);
    s += "[" + groundLayer.toLatin1() + code + "]\r\nNUMERO=2\r\nPROG@1=-20.000\r\nQUOTA@1=" + level + "\r\nPROG@2=20.000\r\nQUOTA@2="
         + level + "\r\n[" + projectLayer.toLatin1() + code
         + "]\r\nNUMERO=2\r\nPROG@1=-5.000\r\nQUOTA@1=100.000\r\nPROG@2=5.000\r\nQUOTA@2=100.000\r\n";
    return s;
}

TEST(VolumesOnTheCadModule, AnAxisOfTwentySectionsGivesItsTotalsAndFiles)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Asse\r\nTIPO1=Poligonale\r\n"
                            "[Asse]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\n");
    const QString ground = w.LayerMenu()->actions()[0]->text();
    const QString project = w.LayerMenu()->actions()[1]->text();
    // Cut of 10 m2 at sections 1 to 14, fill of 20 m2 from 15 on.
    QByteArray sez = "[GENERALI]\r\nNUMERO=20\r\nUCODICE=21\r\n";
    for (int n = 1; n <= 20; ++n)
        sez += axisSection(n, n <= 14 ? 101.0 : 98.0, ground, project);
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".SEZ"), sez);

    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GridRowCount(), 21);

    // The viaduct's ends hold road data from a mounting that kept no record of its sources:
    // said, and computed as they stand.
    dialogs.expectMessage();
    dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) {
        FormDriver drive(&d);
        EXPECT_EQ(drive.find<QTreeWidget>(QStringLiteral("Lista_Tronchi"))->topLevelItemCount(), 19);
        drive.click(QStringLiteral("Applica"));
    });
    dialogs.expectMessage();
    FormDriver(form).click(QStringLiteral("Butt_calcVol"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().value(dialogs.messages().size() - 2),
              QStringLiteral("Sezioni montate prima che se ne registrasse l'origine: non è noto se corrispondano : S10, S11"));
    // 12 cut stretches of 100 m3 (the viaduct's has none); stretch 14 changes from cut 10 to
    // fill 20 at W = 10 x 10 / 30 from section 14: cut 10 W / 2, fill 20 (10 - W) / 2; five fill
    // stretches of 200 m3.
    const double W = 10.0 * 10.0 / 30.0;
    const QString expected = QStringLiteral("Scavo = %1 mc. Riporto = %2 mc.")
                                 .arg(12 * 100.0 + 10.0 * W / 2.0, 0, 'f', 3)
                                 .arg(5 * 200.0 + 20.0 * (10.0 - W) / 2.0, 0, 'f', 3);
    EXPECT_EQ(dialogs.messages().last(), expected);

    const QString base = w.BaseName();
    const QString folder = QFileInfo(base).path();
    const QByteArray computi = testsupport::readBytes(base + QStringLiteral(".COMPUTI"));
    EXPECT_TRUE(computi.startsWith("[Scavo1]\r\nQUANTITA=\r\n< Tratto S1 Prog. 0.000 ml. - S2 Prog. 10.000 ml. > 100.000\r\n"));
    EXPECT_TRUE(computi.contains("< Tratto S10 Prog. 90.000 ml. - S11 Prog. 100.000 ml. > 0.000\r\n"));
    const QByteArray exp = testsupport::readBytes(folder + QStringLiteral("/Exp_c.txt"));
    EXPECT_EQ(exp.count(". Scavo1 1 1 "), 2);
    EXPECT_EQ(testsupport::readBytes(base + QStringLiteral("##Asse.IMPORTLBK")).count(".|Rilev1|1|1|"), 2);
    foundation::TListingArchive archive;
    archive.SetProject(base + QStringLiteral(".TOP"));
    const QStringList listing = archive.ReadDocument(QStringLiteral("VOLUMI SEZIONI : Asse"));
    EXPECT_TRUE(listing.contains(QStringLiteral("VOLUME PROGRESSIVO di Scavo = %1 mc.").arg(12 * 100.0 + 10.0 * W / 2.0, 0, 'f', 3)));
    // The drawing's image, saved by the module.
    const QByteArray image = testsupport::readBytes(base + QStringLiteral("##Asse.BMP"));
    EXPECT_TRUE(image.startsWith("BM")) << image.size();
    EXPECT_TRUE(form->isEnabled());

    // "Stampa Tabulati": the listing is among the archive's documents; checked, it fills the
    // text window, which is shown.
    const QString title = QStringLiteral("VOLUMI SEZIONI : Asse");
    dialogs.expectForm(QStringLiteral("DialogoTabulati"), [&title](QDialog &d) {
        FormDriver drive(&d);
        auto *documents = drive.find<QTreeWidget>(QStringLiteral("Lista_documenti"));
        int row = -1;
        for (int i = 0; i < documents->topLevelItemCount(); ++i)
            if (documents->topLevelItem(i)->text(0) == title)
                row = i;
        ASSERT_GE(row, 0);
        drive.tickItem(QStringLiteral("Lista_documenti"), row);
        drive.click(QStringLiteral("BUTToK"));
    });
    w.findChild<QAction *>(QStringLiteral("StampaTabulati1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_TRUE(w.TextWindow());
    EXPECT_TRUE(w.TextWindow()->isVisible());
    const QStringList shown = w.TextWindow()->Editor()->toPlainText().split(u'\n');
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("DOC=") + title);
    EXPECT_EQ(shown.value(1), QStringLiteral("\t\t\tVOLUME DELLE SEZIONI della poligonale : Asse"));
    EXPECT_TRUE(shown.contains(QStringLiteral("VOLUME TRA LA SEZIONE : S1 Prog. 0.000 ml. e la sezione : S2 Prog. 10.000 ml.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("VOLUME PROGRESSIVO di Scavo = %1 mc.").arg(12 * 100.0 + 10.0 * W / 2.0, 0, 'f', 3)));
    EXPECT_TRUE(shown.contains(QStringLiteral("VOLUME PROGRESSIVO di Riporto = %1 mc.").arg(5 * 200.0 + 20.0 * (10.0 - W) / 2.0, 0, 'f', 3)));
    // Every line of the stored listing, in order.
    EXPECT_EQ(shown.mid(0, listing.size()), listing);
}

// "Computo movimento terra" closes as every window does: Esc and the frame's close give the run
// up and write nothing. An axis with one section has nothing to compute: the run says so and
// writes nothing either (before, it emptied the exports of the last run and stored an empty
// listing over it).
TEST(VolumesOnTheCadModule, AGivenUpOrEmptyRunWritesNothing)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Asse\r\nTIPO1=Poligonale\r\nNOME2=Uno\r\nTIPO2=Poligonale\r\n"
                            "[Asse]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\n"
                            "[Uno]\r\nNUM@=2\r\nVERTICE1==0.000,100.000,0.000\r\nVERTICE2==300.000,100.000,0.000\r\n");
    const QString ground = w.LayerMenu()->actions()[0]->text();
    const QString project = w.LayerMenu()->actions()[1]->text();
    QByteArray sez = "[GENERALI]\r\nNUMERO=4\r\nUCODICE=4\r\n";
    for (int n = 1; n <= 3; ++n)
        sez += axisSection(n, 101.0, ground, project);
    sez += axisSection(4, 101.0, ground, project).replace("Asse=Asse", "Asse=Uno");
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".SEZ"), sez);

    // A run of "Asse": the files of the last run.
    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Applica")); });
    dialogs.expectMessage();
    FormDriver(form).click(QStringLiteral("Butt_calcVol"));
    ASSERT_TRUE(dialogs.allUsed());
    const QString base = w.BaseName();
    const QStringList files{base + QStringLiteral(".COMPUTI"), QFileInfo(base).path() + QStringLiteral("/Exp_c.txt"),
                            base + QStringLiteral("##Asse.IMPORTLBK"), base + QStringLiteral("##Uno.IMPORTLBK"),
                            base + QStringLiteral(".STM")};
    auto contents = [&] {
        QList<QByteArray> out;
        for (const QString &f : files)
            out << (QFileInfo::exists(f) ? testsupport::readBytes(f) : QByteArray("(none)"));
        return out;
    };
    const QList<QByteArray> before = contents();
    ASSERT_TRUE(before[0].contains("< Tratto S1 Prog. 0.000 ml. - S2 Prog. 10.000 ml. > 100.000"));
    const qsizetype shown = dialogs.messages().size();

    // Esc, then the frame's close: the dialog goes, nothing is computed or written.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "the frame's close");
        bool closed = false;
        dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [&](QDialog &d) {
            if (escape)
                FormDriver(&d).pressKey(Qt::Key_Escape);
            else if (QWindow *frame = d.windowHandle())
                frame->close();
            closed = !d.isVisible();
        });
        FormDriver(form).click(QStringLiteral("Butt_calcVol"));
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_TRUE(closed);
        EXPECT_EQ(dialogs.messages().size(), shown);
        EXPECT_EQ(contents(), before);
        EXPECT_TRUE(form->isEnabled());
    }

    // "Applica" with every stretch unticked: said, and nothing computed or written.
    dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) {
        FormDriver drive(&d);
        drive.click(QStringLiteral("Butt_Deselezt"));
        drive.click(QStringLiteral("Applica"));
    });
    dialogs.expectMessage();
    FormDriver(form).click(QStringLiteral("Butt_calcVol"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nessun tratto scelto: nessun volume calcolato"));
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(form->isEnabled());

    // The axis of one section: said, and nothing written.
    dialogs.expectMessage(platform::dialogs::No);
    FormDriver(form).click(QStringLiteral("esci_butt"));
    auto *list = w.Editors().Editor(QStringLiteral("TFormPolig"));
    ASSERT_TRUE(list && list->isVisible());
    FormDriver(list).pickRow(QStringLiteral("gridPolig"), 1); // "Uno"
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    ASSERT_TRUE(form->isVisible());
    ASSERT_EQ(form->Axis().name, QStringLiteral("Uno"));
    ASSERT_EQ(form->GridRowCount(), 2);
    dialogs.expectMessage();
    FormDriver(form).click(QStringLiteral("Butt_calcVol"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nessun tratto da calcolare: l'asse Uno ha meno di due sezioni"));
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(form->isEnabled());
}

// The stretch lines of a listing: its elementary areas' formulas and its volumes, as the text
// window shows them after "Stampa Tabulati".
QStringList shownListing(shelltest::TProgramOnModule &program, const QString &title)
{
    auto &[folders, w, dialogs] = program;
    dialogs.expectForm(QStringLiteral("DialogoTabulati"), [&title](QDialog &d) {
        FormDriver drive(&d);
        auto *documents = drive.find<QTreeWidget>(QStringLiteral("Lista_documenti"));
        for (int i = 0; i < documents->topLevelItemCount(); ++i)
            if (documents->topLevelItem(i)->text(0) == title)
                drive.tickItem(QStringLiteral("Lista_documenti"), i);
        drive.click(QStringLiteral("BUTToK"));
    });
    w.findChild<QAction *>(QStringLiteral("StampaTabulati1"))->trigger();
    if (!dialogs.allUsed() || !w.TextWindow())
        return {};
    return w.TextWindow()->Editor()->toPlainText().split(u'\n');
}

// Three sections: at S1 the ground lies 0.074 m below the platform's left edge and 0.0004 m
// below its right edge (a fill area whose second level rounds to zero), at S2 and S3 it lies 1 m
// above (cut only, so the stretch S2-S3 has no fill at all).
TEST(VolumesOnTheCadModule, TheListingShowsEveryOperatorAndNoSignedZero)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("operatori"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Asse\r\nTIPO1=Poligonale\r\n"
                            "[Asse]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\n");
    const QString ground = w.LayerMenu()->actions()[0]->text();
    const QString project = w.LayerMenu()->actions()[1]->text();
    QByteArray sez = "[GENERALI]\r\nNUMERO=3\r\nUCODICE=4\r\n";
    const char *levels[] = {"99.8156", "100.1100", "101.000", "101.000", "101.000", "101.000"};
    for (int n = 1; n <= 3; ++n) {
        const QByteArray code = QByteArray::number(n);
        const QByteArray p = QByteArray::number(10.0 * (n - 1), 'f', 3);
        sez += "[SEZIONE" + code + "]\r\nCODICE=" + code + "\r\nSEZIONE=S" + code + "\r\nE1=" + p + "\r\nN1=20.000\r\nE2=" + p
               + "\r\nN2=-20.000\r\nAsse=Asse\r\nProgr.=" + p + "\r\nOrigine=20.000\r\n[" + ground.toLatin1() + code
               + "]\r\nNUMERO=2\r\nPROG@1=-20.000\r\nQUOTA@1=" + levels[2 * (n - 1)] + "\r\nPROG@2=20.000\r\nQUOTA@2="
               + levels[2 * n - 1] + "\r\n[" + project.toLatin1() + code
               + "]\r\nNUMERO=2\r\nPROG@1=-5.000\r\nQUOTA@1=100.000\r\nPROG@2=5.000\r\nQUOTA@2=100.000\r\n";
    }
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".SEZ"), sez);

    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Applica")); });
    dialogs.expectMessage();
    FormDriver(form).click(QStringLiteral("Butt_calcVol"));
    ASSERT_TRUE(dialogs.allUsed());
    // The run's progress reaches the end of its bar.
    auto *progress = form->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->value(), progress->maximum());

    const QStringList shown = shownListing(program, QStringLiteral("VOLUMI SEZIONI : Asse"));
    ASSERT_GT(shown.size(), 10);
    // Each elementary area's formula shows both levels with the operator between them.
    EXPECT_TRUE(shown.filter(QStringLiteral("10.000*(-0.074+0.000)/2 = -0.372 mq.")).size() == 1) << shown.join(u'\n').toStdString();
    static const QRegularExpression formula(QStringLiteral("^\\d+\\.\\d{3}\\*\\(-?\\d+\\.\\d{3}[+-]\\d+\\.\\d{3}\\)/2 = -?\\d+\\.\\d{3} mq\\.$"));
    int formulas = 0;
    for (const QString &line : shown)
        for (const QString &part : line.split(QStringLiteral("\t\t")))
            if (part.contains(QStringLiteral("*("))) {
                ++formulas;
                EXPECT_TRUE(formula.match(part.trimmed()).hasMatch()) << part.toStdString();
            }
    EXPECT_EQ(formulas, 4);
    // The cut-only stretch: its fill volume reads 0.000, and no value anywhere reads "-0.000".
    EXPECT_TRUE(shown.contains(QStringLiteral("10.000\t\t10.000\t100.000\t\t0.000\t\t0.000\t0.000"))) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("VOLUME Totale di Riporto = 0.000 mc.")));
    static const QRegularExpression signedZero(QStringLiteral("-0\\.0+(?![0-9]*[1-9])"));
    for (const QString &line : shown)
        EXPECT_FALSE(line.contains(signedZero)) << line.toStdString();
    const QString base = w.BaseName();
    for (const QString &file : {base + QStringLiteral(".COMPUTI"), QFileInfo(base).path() + QStringLiteral("/Exp_c.txt"),
                                base + QStringLiteral("##Asse.IMPORTLBK")})
        EXPECT_FALSE(QString::fromLatin1(testsupport::readBytes(file)).contains(signedZero)) << file.toStdString();
}

} // namespace volumesendtoend
