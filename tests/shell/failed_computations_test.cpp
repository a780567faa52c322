// Computations that fail, or that read a terrain model without triangles, leave every file of the
// project as it was and say why: sections, axis levels and profiles from a model, volumes against
// another project's model, a traverse that cannot be computed, a template that does not fit.
#include "foundation/core/TOPOGTYPES.h"
#include "shell/REMain.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "terrain_project.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "sections/core/RoadTemplate.h"
#include "foundation/core/BigIni.h"
#include "survey/forms/form_PoligTopog.h"
#include "survey/forms/form_VERTPOL.h"
#include "terrain/forms/Dialogo_DTM.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTreeWidget>
#include <QMenu>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>

using namespace shell;
using namespace shelltest;
using testsupport::FormDriver;

namespace {

// The model file as a triangulation that failed leaves it: no triangles, no boundary, no points,
// no holes, no edges.
QByteArray emptyModel()
{
    return QByteArray(44, '\0');
}

// One section mounted with template 1 before: its project layer holds the road, its ground is
// gone.
QByteArray mountedSectionWithoutGround(const QString &ground, const QString &project)
{
    QStringList sez{"[GENERALI]", "NUMERO=1", "UCODICE=1", "", "[SEZIONE1]", "CODICE=1", "SEZIONE=S1", "E1=20.000", "N1=0.000",
                    "E2=20.000", "N2=60.000", "Origine=30.000", "TIPO=1", "NOMETIPO=STANDARD", "QUOTA_P=100.000", "FLAG_QUOTE=2", ""};
    sez << "[" + ground + "1]" << "NUMERO=0" << "" << "[" + project + "1]" << "NUMERO=3";
    const double pts[3][2] = {{-3.5, 99.9}, {0, 100}, {3.5, 99.9}};
    for (int i = 0; i < 3; ++i)
        sez << QString("No@%1=%1").arg(i + 1) << QString("PICCHETTO@%1=%1").arg(i + 1) << QString("PROG@%1=%2").arg(i + 1).arg(pts[i][0], 0, 'f', 3)
            << QString("QUOTA@%1=%2").arg(i + 1).arg(pts[i][1], 0, 'f', 3);
    sez << "";
    return sez.join("\r\n").toLatin1();
}

} // namespace

using FailedComputations = TModelProjectTest;

TEST_F(FailedComputations, KeepTheProjectsFilesAndSayWhy)
{
    open("strada");
    const QString model = base + ".OBJDTM3D";
    storeSquareModel(base, 10, 0.1);
    const QString other = storeOtherProjectModel(fx.project("altri/alto"), 11, 0.1);
    testsupport::writeBytes(base + ".SEZ", twoSections());
    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\n"
                                           "[A1]\r\nNUM@=2\r\nVERTICE1==2,20\r\nVERTICE2==38,20\r\n");

    // The commands on a model, each as the user answers its dialogs; `last` is the message that
    // ends it when the model has no triangles.
    const auto onModel = [&](const QString &chosen, const QString &last) {
        dialogs.expectMessage();
        dialogs.expectFile(chosen, 1);
        dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), chooseEverySection);
        if (!last.isEmpty())
            dialogs.expectMessage();
    };
    // The sections' ground, then the levels of the project layer.
    const auto sectionsFromModel = [&](const QString &chosen, const QString &last) {
        w.SelectLayer(0);
        onModel(chosen, last);
        item(w, "CalcoladaDTM1")->trigger();
    };
    const auto levelsFromModel = [&](const QString &chosen, const QString &last) {
        w.SelectLayer(1);
        onModel(chosen, last);
        item(w, "DaDTM1")->trigger();
    };
    const auto profileFromModel = [&](const QString &chosen, const QString &last) {
        w.SelectLayer(1);
        dialogs.expectMessage();
        dialogs.expectFile(chosen, 1);
        dialogs.expectForm(QStringLiteral("DialogoProfdaDTM"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Butt_esegui")); });
        if (!last.isEmpty())
            dialogs.expectMessage();
        item(w, "GeneraPolilineaDTM")->trigger();
    };
    const auto volumes = [&](const QString &, const QString &) {
        dialogs.expectMessage();
        dialogs.expectFile(other + ".TOP", 1);
        dialogs.expectForm(QStringLiteral("DialogoconfermaDTM"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Butt_applica")); });
        dialogs.expectMessage();
        item(w, "Volumi_da_DTM")->trigger();
    };

    // Every product from the good models first: the ground and levels of both sections, the
    // profile of A1, the two listings.
    sectionsFromModel(model, QString());
    levelsFromModel(model, QString());
    profileFromModel(model, QString());
    volumes(QString(), QString());
    ASSERT_TRUE(dialogs.allUsed());
    const QString profile = foundation::ProfileFromDtmFileName(base + ".POL", QStringLiteral("A1"), w.CurrentLayerName());
    ASSERT_TRUE(QFile::exists(profile));
    ASSERT_TRUE(testsupport::readBytes(base + ".SEZ").contains("QUOTA_T=12.000"));
    ASSERT_TRUE(testsupport::readBytes(base + ".SEZ").contains("QUOTA_P=12.000"));
    ASSERT_TRUE(dialogs.messages().last().contains(QStringLiteral("Scavo=1600.000")));

    struct Case {
        const char *what;
        std::function<void()> prepare; // puts the failure in place
        std::function<void()> run;     // the command, its dialogs answered
        QString message;
    };
    const QString layer0 = w.LayerMenu()->actions().value(0)->text();
    const QString layer1 = w.LayerMenu()->actions().value(1)->text();
    const QString missing = base + "_vecchio.OBJDTM3D";
    const QString emptied = QStringLiteral("DTM non generato: il modello non ha triangoli.\n") + model;
    const QString gone = QStringLiteral("File inesistente : ") + missing;
    const auto emptyTheModel = [&] { testsupport::writeBytes(model, emptyModel()); };
    const Case cases[] = {
        {"sections from an emptied model", emptyTheModel, [&] { sectionsFromModel(model, emptied); }, emptied},
        {"sections from a missing model", [] {}, [&] { sectionsFromModel(missing, gone); }, gone},
        {"axis levels from an emptied model", emptyTheModel, [&] { levelsFromModel(model, emptied); }, emptied},
        {"axis levels from a missing model", [] {}, [&] { levelsFromModel(missing, gone); }, gone},
        {"profile from an emptied model", emptyTheModel, [&] { profileFromModel(model, emptied); }, emptied},
        {"profile from a missing model", [] {}, [&] { profileFromModel(missing, gone); }, gone},
        {"volumes with the project's model emptied", emptyTheModel, [&] { volumes({}, {}); }, emptied},
        {"volumes against a missing model", [&] { QFile::remove(other + ".OBJDTM3D"); }, [&] { volumes({}, {}); },
         QStringLiteral("File inesistente : ") + other + ".OBJDTM3D"},
        // A traverse of no vertices: the computation refused, closing asks nothing and writes
        // nothing.
        {"a traverse that cannot be computed",
         [&] {
             ASSERT_TRUE(declareTraverse(w, dialogs, QStringLiteral("Aperta")));
             // One station, as the survey gave it.
             testsupport::writeBytes(base + ".STZ", "1\r\nA\r\n1.500\r\n760.000\r\n20.000\r\n1000.000\r\n2000.000\r\n"
                                                    "50.000\r\n0.00000\r\n\r\n");
         },
         [&] {
             item(w, "TopPolVert")->trigger();
             auto *list = qobject_cast<survey::TFormPoligTopog *>(w.Editors().Editor(QStringLiteral("TFormPoligTopog")));
             FormDriver(list).click(QStringLiteral("esci_butt"));
             auto *editor = qobject_cast<survey::TFormVERTPOL *>(w.Editors().Editor(QStringLiteral("TFormVERTPOL")));
             ASSERT_TRUE(editor && editor->isVisible());
             FormDriver drive(editor);
             dialogs.expectMessage();
             drive.click(QStringLiteral("butt_esegui_calcoli"));
             drive.click(QStringLiteral("esci_butt"));
             EXPECT_FALSE(editor->isVisible());
         },
         QStringLiteral("Numero vertici inferiore a tre")},
        // A section whose ground is gone: its template does not fit, its road stays.
        {"a mounting without ground",
         [&] {
             testsupport::writeBytes(base + ".SEZ", mountedSectionWithoutGround(layer0, layer1));
             sections::TRoadTemplate t;
             t.ApplyNewDefaults(nullptr);
             foundation::TBigIniFile ini(base + ".SXP");
             t.Write(ini, 1);
             ini.UpdateFile();
         },
         [&] {
             w.SelectLayer(1);
             dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), chooseEverySection);
             item(w, "Montaggioseztipo1")->trigger();
             // The report says which section was left and why.
             const QString report = w.TextWindow()->Editor()->toPlainText();
             EXPECT_TRUE(report.contains(QStringLiteral("S1\nFascia terreno a destra della sezione insufficiente\n"))) << report.toStdString();
             EXPECT_TRUE(report.endsWith(QStringLiteral("\nSEZIONE NON MONTATA"))) << report.toStdString();
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        storeSquareModel(base, 10, 0.1);
        storeSquareModel(other, 11, 0.1);
        c.prepare();
        ASSERT_TRUE(dialogs.allUsed());
        const TFiles before = filesUnder(fx.work.path());
        const auto shown = dialogs.shown().size();
        c.run();
        EXPECT_TRUE(dialogs.allUsed());
        expectFilesAsBefore(before, fx.work.path());
        if (!c.message.isEmpty()) {
            ASSERT_GT(dialogs.shown().size(), shown);
            EXPECT_EQ(dialogs.messages().last(), c.message);
        }
    }
    dialogs.expectMessage(platform::dialogs::Yes);
}
