// The profile sheets of the fixture axes drawn through the real CAD server module, created by
// class identifier as the program does, into a drawing of the shipped template. With
// TVX_PROFILE_SHOT (road style) or TVX_PROFILE_SHOT_NETWORK set to a file name the window is
// saved there as an image.
#include "alignment/core/ProfileSheet.h"
#include "alignment/forms/profile_fixture.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/cadMemlist.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"
#include "support/gui/kelvastmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QThread>
#include <QWidget>
#include <algorithm>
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

// The sizes of texts and rows the preferences write into a new project (the fixtures keep the
// larger fallbacks for missing keys, whose numbers are longer than a row is high); the fixture's
// scales and page height stay, as they suit its levels.
void newProjectTextSizes(TProfileSettings &s)
{
    s.textHeight = 0.1;
    s.rowHeight = 0.75;
    s.decimals = 2;
    s.verticalStakes = true;
}

// Draws the fixture's sheet through the module into a drawing of the shipped template and
// checks what the window shows; with the environment variable set, saves the window's picture
// there and, beside it, the window zoomed into parts of the sheet.
void drawThroughTheModule(const QString &fixture, const QString &axis, const char *shotVariable)
{
    TComPtr<kelvast::IComKelvast> cad;
    ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
    {
        QWidget host;
        host.resize(1500, 900);
        host.show();
        kelvast::THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(&host), false, &window), platform::S_OK);
        ASSERT_EQ(cad->mostra(), platform::S_OK);
        ASSERT_EQ(cad->ModificaDimFormCad(0, 0, 1500, 900), platform::S_OK);
        ASSERT_EQ(cad->Nuovo_disegno(kShipped + QStringLiteral(".DIS")), platform::S_OK);
        // The program's symbol library, as the main window opens it.
        ASSERT_EQ(cad->apri_file_simboli(kShipped + QStringLiteral(".SIM")), platform::S_OK);

        testsupport::TProfileFixture f;
        ASSERT_TRUE(f.load(fixture));
        newProjectTextSizes(f.input.settings);
        f.input.cad = cad.get();
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
        DrawProfileSheet(f.input);
        qInstallMessageHandler(previous);
        // Members the module does not offer yet would be reported here and skipped.
        EXPECT_TRUE(g_warnings.filter(QStringLiteral("Funzione non disponibile")).isEmpty()) << g_warnings.join(u'\n').toStdString();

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
        ASSERT_TRUE(again.load(fixture));
        newProjectTextSizes(again.input.settings);
        testsupport::TRecordingKelvast recorder;
        again.input.cad = &recorder;
        DrawProfileSheet(again.input);
        int drawn = 0;
        for (const QString &call : recorder.Calls)
            drawn += call.startsWith(QLatin1String("traccia_")) || call.startsWith(QLatin1String("Traccia_"));
        EXPECT_GT(drawn, 100);
        EXPECT_GE(n, drawn);
        EXPECT_TRUE(groups.contains(axis));

        // The window takes its size once its events are processed; the sheet is then redrawn
        // to fit it.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        ASSERT_EQ(cad->Zoom_ex(), platform::S_OK);
        ASSERT_EQ(cad->Ridisegna(), platform::S_OK);
        QCoreApplication::processEvents();
        // The drawing's surface: the largest picture of the window (the symbol window has one
        // of the same name).
        QWidget *surface = &host;
        for (QWidget *w : platform::winmsg::widgetOf(window)->findChildren<QWidget *>(QStringLiteral("image1")))
            if (surface == &host || w->width() * w->height() > surface->width() * surface->height())
                surface = w;
        const QImage picture = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The sheet stands out from the template's white background.
        const QRgb background = picture.pixel(1, 1);
        EXPECT_EQ(QColor(background), QColor(Qt::white));
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += picture.pixel(x, y) != background;
        EXPECT_GT(inked, picture.width() * picture.height() / 200) << "the sheet is hardly visible";

        const QString shot = qEnvironmentVariable(shotVariable);
        if (!shot.isEmpty()) {
            ASSERT_TRUE(picture.save(shot));
            // Close-ups 20 units wide, as the user zooms into the sheet: its left, middle and
            // right, along its lower edge ("_1" to "_3") and along its upper edge ("_4" to "_6").
            QRect sheet;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (picture.pixel(x, y) != background)
                        sheet |= QRect(x, y, 1, 1);
            double ax = 0, ay = 0, bx = 0, by = 0, z = 0;
            cad->TrasformaPs_Pw(sheet.left(), sheet.bottom(), &ax, &ay, &z);
            cad->TrasformaPs_Pw(sheet.right(), sheet.top(), &bx, &by, &z);
            const double wide = std::min(20.0, bx - ax), tall = wide * picture.height() / picture.width();
            const double lefts[] = {ax, (ax + bx - wide) / 2, bx - wide};
            for (int k = 0; k < 6; ++k) {
                const double left = lefts[k % 3], bottom = k < 3 ? ay : std::max(ay, by - tall);
                ASSERT_EQ(cad->Zoom_finestra(left, bottom, left + wide, bottom + tall), platform::S_OK);
                ASSERT_EQ(cad->Ridisegna(), platform::S_OK);
                QCoreApplication::processEvents();
                surface->grab().save(QString(shot).replace(QStringLiteral(".png"), QStringLiteral("_%1.png").arg(k + 1)));
            }
        }
        cad.reset();
    }
    QFile::remove(platform::classRegistryPath());
}

} // namespace

TEST(ProfileSheetThroughTheModule, TheRoadSheetIsOneVisibleGroupAndEveryMemberIsOffered)
{
    drawThroughTheModule(QStringLiteral("alignment/profile_road.profile"), QStringLiteral("ASSE1"), "TVX_PROFILE_SHOT");
}

TEST(ProfileSheetThroughTheModule, TheNetworkSheetIsOneVisibleGroupAndEveryMemberIsOffered)
{
    drawThroughTheModule(QStringLiteral("alignment/profile_network.profile"), QStringLiteral("FOGNA1"), "TVX_PROFILE_SHOT_NETWORK");
}

TEST(ProfileSheetThroughTheModule, TheShippedLibraryHoldsTheSheetsSymbols)
{
    drawing::TcadList library;
    int32_t errorFlag = 0;
    library.LoadFromFile(kShipped + QStringLiteral(".SIM"), errorFlag);
    ASSERT_EQ(errorFlag, 0);
    // Each symbol's records: texts by their text, shapes as "shape" with their fill.
    QHash<QString, QStringList> symbols;
    QString open;
    for (int32_t i = 0; i <= library.LastIndex(); ++i) {
        const drawing::TEntityRecord *r = library.RecordAt(i);
        if (!r)
            continue;
        if (r->absType() == drawing::etGroupHead)
            symbols[open = r->groupName()];
        else if (r->absType() == drawing::etGroupEnd)
            open.clear();
        else if (!open.isEmpty() && r->absType() == drawing::etText)
            symbols[open] << r->text();
        else if (!open.isEmpty() && r->absType() == drawing::etShape)
            symbols[open] << QStringLiteral("shape %1").arg(r->fill());
    }
    ASSERT_TRUE(symbols.contains(QStringLiteral("QUOTASEZIONE")));
    EXPECT_TRUE(symbols[QStringLiteral("QUOTASEZIONE")].contains(QStringLiteral("nome"))) << "the field the level goes into";
    ASSERT_TRUE(symbols.contains(QStringLiteral("FRECCIAPIENA")));
    EXPECT_TRUE(symbols[QStringLiteral("FRECCIAPIENA")].contains(QStringLiteral("shape 2"))) << "filled in the layer's pen";
    ASSERT_TRUE(symbols.contains(QStringLiteral("POZZETTO1"))) << "the plan manhole of a network axis";
    EXPECT_TRUE(symbols[QStringLiteral("POZZETTO1")].contains(QStringLiteral("nome")));
}
