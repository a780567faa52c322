// The road-style profile sheet of the fixture axis drawn through the real CAD server module,
// created by class identifier as the program does, into a drawing of the shipped template.
// With TVX_PROFILE_SHOT set to a file name the window is saved there as an image.
#include "alignment/core/ProfileSheet.h"
#include "alignment/forms/profile_fixture.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/cadMemlist.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

using namespace alignment;
using platform::TComPtr;

namespace {

const QString kShipped = QStringLiteral(TVX_TESTS_DIR "/../data/terravox");

QStringList g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

} // namespace

TEST(ProfileSheetThroughTheModule, TheRoadSheetIsOneGroupAndEveryMemberIsOffered)
{
    QFile::remove(platform::classRegistryPath());
    const QString module = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kelvast::kKelvastModuleName));
    QString error;
    ASSERT_EQ(platform::registerServer(module, &error), platform::S_OK) << error.toStdString();
    TComPtr<kelvast::IComKelvast> cad;
    ASSERT_EQ(platform::createInstance(kelvast::CLSID_ComKelvast, cad, &error), platform::S_OK) << error.toStdString();
    {
        QWidget host;
        host.resize(1500, 900);
        host.show();
        kelvast::THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(&host), false, &window), platform::S_OK);
        ASSERT_EQ(cad->mostra(), platform::S_OK);
        ASSERT_EQ(cad->ModificaDimFormCad(0, 0, 1500, 900), platform::S_OK);
        ASSERT_EQ(cad->Nuovo_disegno(kShipped + QStringLiteral(".DIS")), platform::S_OK);

        testsupport::TProfileFixture f;
        ASSERT_TRUE(f.load(QStringLiteral("alignment/profile_road.profile")));
        f.input.cad = cad.get();
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
        DrawProfileSheet(f.input);
        qInstallMessageHandler(previous);
        // Members the module does not offer yet would be reported here and skipped.
        EXPECT_TRUE(g_warnings.filter(QStringLiteral("Funzione non disponibile")).isEmpty()) << g_warnings.join(u'\n').toStdString();
        ASSERT_EQ(cad->Zoom_ex(), platform::S_OK);
        ASSERT_EQ(cad->Ridisegna(), platform::S_OK);

        int32_t n = 0, handle = 0;
        QStringList groups;
        while (cad->Da_Indice_A_Mem(n, &handle) == platform::S_OK && n < 100000) {
            QString name;
            if (cad->estrai_nome_gruppo_da_testa(handle, &name) == platform::S_OK && !name.isEmpty() && !groups.contains(name))
                groups << name;
            ++n;
        }
        // At least one record for every drawing call the recording server gets for the sheet.
        testsupport::TProfileFixture again;
        ASSERT_TRUE(again.load(QStringLiteral("alignment/profile_road.profile")));
        testsupport::TRecordingKelvast recorder;
        again.input.cad = &recorder;
        DrawProfileSheet(again.input);
        int drawn = 0;
        for (const QString &call : recorder.Calls)
            drawn += call.startsWith(QLatin1String("traccia_")) || call.startsWith(QLatin1String("Traccia_"));
        EXPECT_GT(drawn, 200);
        EXPECT_GE(n, drawn);
        EXPECT_TRUE(groups.contains(QStringLiteral("ASSE1")));

        const QString shot = qEnvironmentVariable("TVX_PROFILE_SHOT");
        if (!shot.isEmpty()) {
            // The window takes its size once its events are processed; the sheet is then
            // redrawn to fit it.
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(25);
            }
            cad->Zoom_ex();
            cad->Ridisegna();
            QCoreApplication::processEvents();
            // The drawing's surface: the largest picture of the window (the symbol window has
            // one of the same name).
            QWidget *surface = &host;
            for (QWidget *w : platform::winmsg::widgetOf(window)->findChildren<QWidget *>(QStringLiteral("image1")))
                if (surface == &host || w->width() * w->height() > surface->width() * surface->height())
                    surface = w;
            surface->grab().save(shot);

        }
        cad.reset();
    }
    QFile::remove(platform::classRegistryPath());
}

TEST(ProfileSheetThroughTheModule, TheShippedLibraryHoldsTheSheetsSymbols)
{
    drawing::TcadList library;
    int32_t errorFlag = 0;
    library.LoadFromFile(kShipped + QStringLiteral(".SIM"), errorFlag);
    ASSERT_EQ(errorFlag, 0);
    QStringList names;
    for (int32_t i = 0; i <= library.LastIndex(); ++i) {
        const drawing::TEntityRecord *r = library.RecordAt(i);
        if (r && r->absType() == drawing::etGroupHead)
            names << r->groupName();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("QUOTASEZIONE")));
    EXPECT_TRUE(names.contains(QStringLiteral("FRECCIAPIENA")));
}
