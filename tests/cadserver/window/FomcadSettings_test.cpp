// The settings commands of the CAD window, worked as a user does: words on the command line,
// buttons and menu items, the dialogs answered through the dialog seam.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/D_stampa.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/Hint_MESSaggi.h"
#include "cadserver/window/d_form_messaggi.h"
#include "drawing/core/inizializzaCad.h"
#include "support/core/testsupport.h"
#include "cadserver/window/cadwindow_fixture.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kelvast;
using namespace drawing;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
namespace dialogs = platform::dialogs;

namespace {

// Fixture for the settings commands. CadDisplaySettings() hands out one shared object that
// outlives the window, so each test's changes would leak into the next one without the copy kept
// in savedSettings.
class CadSettings : public cadwindowtest::CadWindowTest
{
protected:
    void SetUp() override
    {
        // Copied before the base class builds the window, so that a setting changed while the
        // window is made is put back as well.
        savedSettings = CadDisplaySettings();
        CadWindowTest::SetUp();
    }
    void TearDown() override
    {
        // The window goes first, so that nothing it may write to the settings while closing can
        // come after the restore.
        form.reset();
        CadDisplaySettings() = savedSettings;
    }

    // Works a toolbar item by bar number and index without going through a widget, and returns the
    // hint text the window fills in. The option items of bar 10 have negative indexes.
    QString click(uint32_t toolbar, int32_t index)
    {
        QString hint;
        form->ClickToolbarButton(toolbar, index, hint);
        return hint;
    }
    QToolButton *button(const char *name) const { return form->findChild<QToolButton *>(QString::fromLatin1(name)); }
    // Searches only the menu's own actions, by object name. A missing menu is treated as an empty
    // one, so both cases end in a recorded failure and a null pointer.
    QAction *item(const char *menu, const char *name) const
    {
        auto *m = form->findChild<QMenu *>(QString::fromLatin1(menu));
        for (QAction *a : m ? m->actions() : QList<QAction *>())
            if (a->objectName() == QLatin1String(name))
                return a;
        ADD_FAILURE() << "no item " << name << " in " << menu;
        return nullptr;
    }
    // Two crossing lines and a third one erased.
    void drawSome()
    {
        Tcadeng &e = form->Engine();
        form->NewUndoLevel();
        ASSERT_TRUE(form->DrawLine({0, 0, 0}, {100, 100, 0}, 1, true));
        ASSERT_TRUE(form->DrawLine({0, 100, 0}, {100, 0, 0}, 2, true));
        ASSERT_TRUE(form->DrawLine({10, 10, 0}, {20, 10, 0}, 1, true));
        // Taken right after the third line is stored, so this is that line's index and erased - 1
        // is the second line's.
        const int32_t erased = e.Entities->LastIndex();
        // A second level that holds a saved record, as an edit leaves it.
        form->NewUndoLevel();
        e.SaveForUndo(erased - 1);
        // A selection holds its count first and the record indexes after it, so {1, erased}
        // selects one record.
        e.Selection = {1, erased};
        e.DeleteEntities(e.Selection, false);
        // Deleting leaves the record in its slot with type 0; the last index does not move. The
        // tests use this to tell an erased record from one that was really removed.
        ASSERT_EQ(e.Entities->RecordAt(erased)->type(), 0);
        e.Redraw(true);
    }
    // Counts the slots up to and including LastIndex() whose type is not 0. Of the three lines
    // that drawSome stores, it counts two.
    int liveRecords() const
    {
        int n = 0;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() != 0)
                ++n;
        return n;
    }

    TCadDisplaySettings savedSettings;
};

} // namespace

// Mended: the vector copy of COPYCLIP used to save the drawing itself, which purged it, dropped
// its undo levels, ended the running command and cleared its modified flag.
TEST_F(CadSettings, CopyClipWritesBothCopiesAndLeavesTheDrawingAsItWas)
{
    QTemporaryDir dir;
    Tcadeng &e = form->Engine();
    drawSome();
    form->SetStructuralFolders(dir.path(), QString());
    form->SetVectorCopyViaFile(true);
    // Set by hand so that the check after the copy would notice the flag being cleared.
    e.Modified = 1;
    const int32_t levels = e.UndoStack->LevelCount();
    const int32_t last = e.Entities->LastIndex();
    const TRpoint worldMin = e.WorldMin, worldMax = e.WorldMax;

    typeLine(QStringLiteral("copyclip"));
    EXPECT_TRUE(printed(QStringLiteral("Command:COPYCLIP")));
    EXPECT_EQ(form->RubberKind(), TFormcad::rbRectangle);
    EXPECT_EQ(line->currentText(), QStringLiteral("Primo angolo finestra :"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("50,50"));
    // The picture of the box waits on the clipboard as a metafile.
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // An enhanced metafile begins with its header record, whose type is 1 stored as four
    // little-endian bytes. The length 4 is passed because the bytes contain zeros, which would
    // otherwise end the string early.
    EXPECT_TRUE(copied->data(QStringLiteral("image/emf")).startsWith(QByteArray("\x01\x00\x00\x00", 4)));
    EXPECT_FALSE(printed(QStringLiteral("Funzione non disponibile in questa versione : Copia immagine")));
    EXPECT_EQ(form->InputActive(), 0);

    // The folder getter returns a path that ends in a slash, so the file name can be appended
    // directly.
    const QString base = form->StructuralDataFolder() + QStringLiteral("_COPYVETT2DNRP");
    const QByteArray dis = testsupport::readBytes(base + QStringLiteral(".DIS"));
    // The file is a plain run of fixed-size records without a header, and the erased record is
    // left out: two records' worth of bytes although the list has a third slot.
    EXPECT_EQ(dis.size(), liveRecords() * TEntityRecord::kSize);
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".WCP")));
    const QString dxf = QString::fromLatin1(testsupport::readBytes(base + QStringLiteral(".dxf")));
    // The line breaks on both sides make the match a whole DXF line, so LINE inside a longer word
    // is not counted. The two live lines give two matches.
    EXPECT_EQ(dxf.count(QStringLiteral("\r\nLINE\r\n")), 2);

    EXPECT_EQ(e.UndoStack->LevelCount(), levels);
    EXPECT_EQ(e.Entities->LastIndex(), last);
    // The erased record still in the last slot shows that the list was not compacted; a purge
    // would have removed it and lowered the last index.
    EXPECT_EQ(e.Entities->RecordAt(last)->type(), 0);
    EXPECT_EQ(e.Modified, 1);
    EXPECT_EQ(e.WorldMin.x, worldMin.x);
    EXPECT_EQ(e.WorldMax.y, worldMax.y);

    // Without the client's flag nothing is written.
    QFile::remove(base + QStringLiteral(".DIS"));
    // The file of the first run has just been removed, so finding none at the end means that this
    // run wrote none.
    form->SetVectorCopyViaFile(false);
    typeLine(QStringLiteral("copiaclip"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("50,50"));
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".DIS")));
}

TEST_F(CadSettings, HideAsksFirstWorksThroughTheHiddenProgressWindowAndShowsThePlanView)
{
    ScriptedDialogs dialogs;
    drawSome();
    // Two lines are live here. They cross at (50, 50) and each is cut in two there, so a finished
    // HIDE leaves four records, which is records + 2.
    const int records = liveRecords();
    // The answer is queued before the command is typed, because the question comes up and is
    // answered while typeLine is still running.
    dialogs.expectMessage(dialogs::No);
    typeLine(QStringLiteral("hide"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], QStringLiteral("Stai trasformando irreversibilmente il disegno in un disegno 2D;\nVuoi continuare ?"));
    EXPECT_EQ(liveRecords(), records);
    // The command name is echoed only after a Yes, so a refused HIDE leaves no trace in the
    // history.
    EXPECT_FALSE(printed(QStringLiteral("Command:HIDE")));

    // Yes: the progress window is there, hidden, while the engine writes its phases into it.
    button("VistaXZbut")->setChecked(true);
    QStringList phases;
    bool shown = false;
    QTimer watch;
    // HIDE runs inside the button's click(), so the test cannot look at the progress window from
    // outside. This timer looks at it whenever events are handled during the work.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TDialogoMessaggi *>(w)) {
                shown = shown || p->isVisible();
                EXPECT_EQ(p->windowTitle(), QStringLiteral("Rimozione linee nascoste"));
                // Many ticks can fall in one phase, and the text may still be empty at first, so
                // each phase is recorded once and empty ones are skipped.
                if (!p->Phase().isEmpty() && !phases.contains(p->Phase()))
                    phases.append(p->Phase());
            }
    });
    // With an interval of 0 the timer fires on each pass of the event loop, which gives it the
    // best chance of catching short phases.
    watch.start(0);
    dialogs.expectMessage(dialogs::Yes);
    button("butt_HiddenLine")->click();
    watch.stop();
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(printed(QStringLiteral("Command:HIDE")));
    EXPECT_TRUE(phases.contains(QStringLiteral("Eliminazione segmenti nascosti"))) << phases.join(u',').toStdString();
    EXPECT_FALSE(shown);
    // The crossing lines are cut where they meet.
    EXPECT_EQ(liveRecords(), records + 2);
    // The XZ view was checked before the run, so these two checks prove that HIDE itself switched
    // to the plan view.
    EXPECT_TRUE(button("VistaXYbut")->isChecked());
    EXPECT_FALSE(button("VistaXZbut")->isChecked());
    // The progress window must be destroyed by now, not merely hidden, since hidden top-level
    // widgets are listed here too.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TDialogoMessaggi *>(w), nullptr);
}

TEST_F(CadSettings, SysInfoShowsTheFiguresAndPurgeShowsThemThenAsks)
{
    ScriptedDialogs dialogs;
    Tcadeng &e = form->Engine();
    drawSome();
    dialogs.expectMessage(dialogs::Ok);
    button("butt_infoSys")->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QStringList lines = dialogs.messages()[0].split(u'\n');
    // One title line, four counts of the drawing and the four memory figures checked in the loop
    // below.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("INFORMAZIONI DI SISTEMA"));
    EXPECT_EQ(lines[1], QStringLiteral("Numero entita in uso:") + QString::number(e.Entities->Count()));
    EXPECT_EQ(lines[2], QStringLiteral("Numero entita in uso non modificabili:0"));
    EXPECT_EQ(lines[3], QStringLiteral("Numero livelli UNDO attivi:") + QString::number(e.UndoStack->LevelCount()));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Numero entita UNDO in uso :")));
    const struct {
        int line;
        const char *label;
    } figures[] = {{5, "Memoria in uso Mb : "}, {6, "Memoria allocata Mb : "}, {7, "Memoria fisica Mb : "},
                   {8, "Percentuale uso Swap file % : "}};
    for (const auto &f : figures) {
        ASSERT_TRUE(lines[f.line].startsWith(QLatin1String(f.label))) << lines[f.line].toStdString();
        // toLongLong sets the flag only if all the text after the label is a whole number, so an
        // empty figure or one with decimals fails.
        bool number = false;
        lines[f.line].mid(int(qstrlen(f.label))).toLongLong(&number);
        EXPECT_TRUE(number) << lines[f.line].toStdString();
    }
    // The other figures depend on the machine and may be 0, but physical memory must be positive.
    EXPECT_GT(lines[7].mid(int(qstrlen("Memoria fisica Mb : "))).toLongLong(), 0);

    // PURGE: the figures, then the question; No keeps the undo levels and the erased record.
    const int32_t last = e.Entities->LastIndex();
    // PURGE shows two boxes one after the other, and the answers are used in the order queued: Ok
    // for the figures, then No for the question.
    dialogs.expectMessage(dialogs::Ok);
    dialogs.expectMessage(dialogs::No);
    typeLine(QStringLiteral("purge"));
    EXPECT_TRUE(dialogs.allUsed());
    // Index 0 is still the SYSINFO box from the start of the test, so the two boxes of PURGE are
    // at 1 and 2.
    EXPECT_TRUE(dialogs.messages()[1].startsWith(QStringLiteral("INFORMAZIONI DI SISTEMA\n")));
    EXPECT_EQ(dialogs.messages()[2],
              QStringLiteral("La compattazione della memoria rende definitive le modifiche sul disegno; vuoi continuare ?"));
    EXPECT_EQ(e.Entities->LastIndex(), last);
    EXPECT_GT(e.UndoStack->LevelCount(), 0);
    dialogs.expectMessage(dialogs::Ok);
    dialogs.expectMessage(dialogs::Yes);
    typeLine(QStringLiteral("compatta"));
    // After Yes the erased record, which was last in the list, is really removed: the last index
    // drops by one and no undo level is left.
    EXPECT_EQ(e.Entities->LastIndex(), last - 1);
    EXPECT_EQ(e.UndoStack->LevelCount(), 0);

    // Without a drawing SYSINFO, PURGE and PRINT do nothing (an unexpected box fails the test).
    e.CloseDrawing();
    for (const char *word : {"sysinfo", "purge", "print"})
        typeLine(QString::fromLatin1(word));
    // One box from SYSINFO and two from each of the two PURGE runs make five, so the three words
    // typed without a drawing added none.
    EXPECT_EQ(dialogs.shown().size(), 5);
}

TEST_F(CadSettings, PrintOpensOneDialogOnTopThatPicksInTheWindow)
{
    ScriptedDialogs dialogs;
    drawSome();
    // An empty action is enough to make RepeatAction non-null, so that the check below sees PRINT
    // clear it.
    form->RepeatAction = [] {};
    button("butt_stampa")->click();
    EXPECT_TRUE(printed(QStringLiteral("Command:PRINT")));
    EXPECT_FALSE(form->RepeatAction);
    // Searches the top-level widgets afresh at each call, because the dialog is released and
    // opened again during the test. A hidden dialog does not count as open.
    auto printDialogs = [] {
        QList<TDialogo_stampa *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TDialogo_stampa *>(w); d && d->isVisible())
                open << d;
        return open;
    };
    ASSERT_EQ(printDialogs().size(), 1);
    TDialogo_stampa *print = printDialogs().first();
    EXPECT_TRUE(print->windowFlags() & Qt::WindowStaysOnTopHint);
    // One dialog per window: PRINT again changes nothing.
    typeLine(QStringLiteral("print"));
    EXPECT_EQ(printDialogs().size(), 1);
    // "Finestra" hides the dialog while the window takes the box, then it comes back.
    print->findChild<QToolButton *>(QStringLiteral("Butt_stampaFinestra"))->click();
    EXPECT_FALSE(print->isVisible());
    EXPECT_TRUE(printed(QStringLiteral("Command :GETBOX")));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Each corner goes straight into the edit field of the command line and is ended with Return;
    // the second one completes the box and brings the dialog back.
    for (const char *corner : {"0,0", "20,20"}) {
        QTest::keyClicks(line->lineEdit(), QString::fromLatin1(corner));
        QTest::keyClick(line->lineEdit(), Qt::Key_Return);
    }
    EXPECT_TRUE(print->isVisible()) << form->CommandHistory().join(u'|').toStdString();
    EXPECT_TRUE(print->WindowMode());
    EXPECT_FALSE(print->PreviewImage().isNull());
    // An abort in the window releases it; the window still draws its drawing.
    QPointer<TDialogo_stampa> gone(print);
    form->AbortCommand();
    // A widget given to deleteLater() goes only when its deferred delete event is handled, so the
    // event is pushed through here. The QPointer then turns null if the dialog was really
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    ASSERT_TRUE(form->Engine().Entities);
    EXPECT_GT(form->Engine().Entities->Count(), 0);
    // With the first dialog released the window may open a new one, which shows that it does not
    // hold on to the old pointer.
    typeLine(QStringLiteral("print"));
    EXPECT_EQ(printDialogs().size(), 1);
    printDialogs().first()->findChild<QToolButton *>(QStringLiteral("Esci"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(printDialogs().isEmpty());

    bool ran = false;
    // The handler runs while the printer setup dialog is open and must close it, or click() below
    // would not return.
    dialogs.expectForm([&](QDialog &d) {
        ran = true;
        d.accept();
    });
    button("Butt_Set_stampa")->click();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(printed(QStringLiteral("Command:PRINTER")));
    EXPECT_EQ(line->currentText(), QStringLiteral("Command :"));
}

TEST_F(CadSettings, ColourItemsOfBarTenWriteTheBackgroundSettingEvenWhenCancelled)
{
    ScriptedDialogs dialogs;
    Tcadeng &e = form->Engine();
    // Set to a value other than the window's own background, so that the write made on Cancel can
    // be seen.
    CadDisplaySettings().cfg_ColoreSfondo = 0x123456;
    const int32_t background = form->BackgroundColour();
    // A default Answer has accepted unset and so stands for Cancel.
    dialogs.expect(dialogs::Kind::Colour, dialogs::Answer{});
    EXPECT_EQ(click(10, -1), QStringLiteral("sfondo"));
    EXPECT_EQ(CadDisplaySettings().cfg_ColoreSfondo, background);
    EXPECT_EQ(form->BackgroundColour(), background);

    // Black chosen: the engine paints black, a black layer pen turns white, the hint is white.
    (*e.Layers)[3].setPenColour(0);
    dialogs::Answer black;
    black.accepted = true;
    black.colour = Qt::black;
    dialogs.expect(dialogs::Kind::Colour, black);
    click(10, -1);
    EXPECT_EQ(form->BackgroundColour(), 0);
    EXPECT_EQ(e.BackgroundColour, 0);
    EXPECT_EQ(CadDisplaySettings().cfg_ColoreSfondo, 0);
    EXPECT_EQ((*e.Layers)[3].penColour(), 0xFFFFFF);
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("HintCoordinate"))->styleSheet().contains(QStringLiteral("#FFFFFF")));
    // A pixel near the corner shows that the picture was repainted, not just that the stored
    // colour changed.
    EXPECT_EQ(form->Surface()->Surface().pixelColor(3, 3), QColor(Qt::black));

    // The grid colour: kept when cancelled, taken when chosen.
    const int32_t grid = e.ForegroundColour;
    dialogs.expect(dialogs::Kind::Colour, dialogs::Answer{});
    EXPECT_EQ(click(10, -2), QStringLiteral("griglia"));
    EXPECT_EQ(e.ForegroundColour, grid);
    dialogs::Answer red;
    red.accepted = true;
    red.colour = QColor(0xFF, 0, 0);
    dialogs.expect(dialogs::Kind::Colour, red);
    click(10, -2);
    // Colours are integers with red in the lowest byte, so QColor(0xFF, 0, 0) is stored as
    // 0x0000FF and not as 0xFF0000.
    EXPECT_EQ(e.ForegroundColour, 0x0000FF);
    EXPECT_TRUE(dialogs.allUsed());

    // The automation's black and white background.
    form->SetBlackBackground(false);
    EXPECT_EQ(form->BackgroundColour(), 0xFFFFFF);
    EXPECT_EQ(e.BackgroundColour, 0xFFFFFF);
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("HintCoordinate"))->styleSheet().contains(QStringLiteral("#000000")));
}

TEST_F(CadSettings, UserOptionsLiveInTheServerSettingsAndTheMenuShowsThem)
{
    TCadDisplaySettings &s = CadDisplaySettings();
    auto *hint = form->findChild<QLabel *>(QStringLiteral("HintCoordinate"));
    s.cfg_HintCoordinate = false;
    // Index -3 is a toggle: the option goes from false to true here and back to false at the
    // second click.
    EXPECT_EQ(click(10, -3), QStringLiteral("Visualizza coordinate"));
    EXPECT_TRUE(s.cfg_HintCoordinate);
    // isVisibleTo asks whether the label would show if the form did, so the result does not depend
    // on the state of the form itself.
    EXPECT_TRUE(hint->isVisibleTo(form.get()));
    click(10, -3);
    EXPECT_FALSE(s.cfg_HintCoordinate);
    EXPECT_FALSE(hint->isVisibleTo(form.get()));

    s.cfg_VisualizzaEntitaGuida = false;
    EXPECT_EQ(click(10, -9), QStringLiteral("Visualizza entita guida"));
    EXPECT_TRUE(s.cfg_VisualizzaEntitaGuida);
    EXPECT_TRUE(item("PopMenuOpzioniUtente", "Visualizzaentitaguida1")->isChecked());
    // Unlike the toggle above, -9 only switches the guide entities on, so a second click leaves
    // them on; -10 is the item that switches them off.
    click(10, -9);
    EXPECT_TRUE(s.cfg_VisualizzaEntitaGuida);
    click(10, -10);
    EXPECT_FALSE(s.cfg_VisualizzaEntitaGuida);
    EXPECT_FALSE(item("PopMenuOpzioniUtente", "Visualizzaentitaguida1")->isChecked());

    // The menu shows the options as they are when it opens; its items toggle them.
    s.cfg_VisualizzaAssi = true;
    auto *menu = form->findChild<QMenu *>(QStringLiteral("PopMenuOpzioniUtente"));
    button("butt_ScelteUtente")->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The option was written straight into the settings, so this tick can only come from the menu
    // being brought up to date as it opens.
    EXPECT_TRUE(item("PopMenuOpzioniUtente", "VisualizzaAssi1")->isChecked());
    EXPECT_FALSE(item("PopMenuOpzioniUtente", "Hintdellecoordinate1")->isChecked());
    // Making the item active and pressing Return chooses it as a keyboard user would, which also
    // closes the menu.
    menu->setActiveAction(item("PopMenuOpzioniUtente", "VisualizzaAssi1"));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(s.cfg_VisualizzaAssi);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(CadSettings, TheFontIsWrittenBackWhateverTheButton)
{
    ScriptedDialogs dialogs;
    TLogFontA &font = form->Engine().DefaultFont;
    font.setFaceName(QStringLiteral("DejaVu Sans"));
    // As usual for a LOGFONT, a negative height is the character height in pixels: -30 is offered
    // by the dialog as pixel size 30, and a chosen size of 20 comes back as -20.
    font.setHeight(-30);
    font.setInt32At(TLogFontA::kOffWeight, 400);
    font.bytes[TLogFontA::kOffItalic] = 1;
    // Cancelled: a weight that is not bold becomes 0, the rest stays.
    dialogs.expect(dialogs::Kind::Font, dialogs::Answer{});
    button("SceltaFontbutt")->click();
    EXPECT_TRUE(printed(QStringLiteral("Modifica tipo Carattere")));
    // shown() keeps what each dialog was opened with, so these checks read the font offered to the
    // user, not the answer.
    EXPECT_EQ(dialogs.shown().last().font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(dialogs.shown().last().font.pixelSize(), 30);
    EXPECT_TRUE(dialogs.shown().last().font.italic());
    EXPECT_EQ(font.int32At(TLogFontA::kOffWeight), 0);
    EXPECT_EQ(font.height(), -30);
    EXPECT_EQ(font.faceName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font.bytes[TLogFontA::kOffItalic], 1);

    dialogs::Answer chosen;
    chosen.accepted = true;
    chosen.font = QFont(QStringLiteral("DejaVu Serif"));
    chosen.font.setPixelSize(20);
    chosen.font.setBold(true);
    dialogs.expect(dialogs::Kind::Font, chosen);
    button("SceltaFontbutt")->click();
    EXPECT_EQ(font.faceName(), QStringLiteral("DejaVu Serif"));
    // Bold is stored as weight 700, the usual LOGFONT value for it. The italic byte set earlier
    // must be cleared, since the chosen font is upright.
    EXPECT_EQ(font.int32At(TLogFontA::kOffWeight), 700);
    EXPECT_EQ(font.height(), -20);
    EXPECT_EQ(font.bytes[TLogFontA::kOffItalic], 0);
    EXPECT_EQ(line->currentText(), QStringLiteral("Command :"));
}

TEST_F(CadSettings, TheAttachedDxfFilesAreShownOrHiddenByTheirTicks)
{
    ScriptedDialogs dialogs;
    Tcadeng &e = form->Engine();
    QTemporaryDir dir;
    const QString shown = dir.filePath(QStringLiteral("mostrato.dxf")), hidden = dir.filePath(QStringLiteral("rilievo##Curve di livello.DXF"));
    ASSERT_TRUE(QFile::copy(testsupport::dataPath(QStringLiteral("dxf/r12_entities.dxf")), shown));
    ASSERT_TRUE(QFile::copy(testsupport::dataPath(QStringLiteral("dxf/r12_entities.dxf")), hidden));
    e.InsertDxfFile(shown);
    // Handle -1 marks a file that is listed but not loaded into the drawing. Both files are copies
    // of the same DXF, so each adds the same number of records once loaded.
    e.RegisterDxfFile(hidden, -1);
    ASSERT_EQ(e.DxfFileList.size(), 2);
    ASSERT_NE(e.DxfFileList[0].handle, -1);
    // Counted with only the first file loaded; the final check compares against this figure.
    const int records = liveRecords();

    dialogs.expectForm(QStringLiteral("Dialogo_ListaDXF"), [&](QDialog &d) {
        FormDriver driver(&d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Files DXF disponibili"));
        auto *list = driver.find<QTableWidget>(QStringLiteral("ListaFilesDXF"));
        ASSERT_EQ(list->rowCount(), 2);
        EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("DXF"));
        // The real names and folder, as they are on disk.
        EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("mostrato"));
        EXPECT_EQ(list->item(1, 1)->text(), QStringLiteral("rilievo##Curve di livello"));
        // The name column is as wide as its longest name.
        EXPECT_GE(list->columnWidth(1), list->fontMetrics().horizontalAdvance(list->item(1, 1)->text()));
        EXPECT_EQ(list->item(1, 2)->text(), dir.path() + u'/');
        EXPECT_TRUE(QFileInfo(list->item(1, 2)->text()).isDir());
        // The ticks mirror the handles: the inserted file starts ticked, the registered one
        // unticked.
        EXPECT_EQ(list->item(0, 0)->checkState(), Qt::Checked);
        EXPECT_EQ(list->item(1, 0)->checkState(), Qt::Unchecked);
        driver.tickItem(QStringLiteral("ListaFilesDXF"), 0, false);
        // Unticking works at once, while the dialog is still open: the file's handle goes back to
        // -1 and its records leave the drawing before OK is pressed.
        EXPECT_EQ(e.DxfFileList[0].handle, -1);
        EXPECT_LT(liveRecords(), records);
        driver.tickItem(QStringLiteral("ListaFilesDXF"), 1, true);
        EXPECT_NE(e.DxfFileList[1].handle, -1);
        driver.click(QStringLiteral("OKBtn"));
    });
    button("ListaVFilesDXFbutt")->click();
    EXPECT_TRUE(dialogs.allUsed());
    // One copy was taken out and an identical one put in, so the count is back where it began.
    EXPECT_EQ(liveRecords(), records);
}

TEST_F(CadSettings, EditTabTopAreaAndTheLayerListDrawing)
{
    form->SetEditTabEnabled(false);
    EXPECT_FALSE(button("Cancellabutt")->isEnabled());
    EXPECT_FALSE(button("Butt_copiaProprieta")->isEnabled());
    // Only the edit tools follow the switch; the layer button stays usable.
    EXPECT_TRUE(button("Layersbutt")->isEnabled());
    form->SetEditTabEnabled(true);
    EXPECT_TRUE(button("Cancellabutt")->isEnabled());
    form->HideTopArea();
    EXPECT_FALSE(form->findChild<QWidget *>(QStringLiteral("PannelTopArea"))->isVisible());

    // The layer list draws the state lamp, the pen stroke and the fill swatch of each layer.
    Tcadeng &e = form->Engine();
    (*e.Layers)[5].setVisible(0);
    (*e.Layers)[5].setPenColour(0x0000FF);
    (*e.Layers)[5].setBrushColour(0x00FF00);
    (*e.Layers)[5].setBrushStyle(0);
    auto *list = form->findChild<QComboBox *>(QStringLiteral("listalayer"));
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the pixels are read.
        QPainter p(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 20);
        option.palette = list->palette();
        // The delegate is called directly for row 5, so the drop-down list need not be open and
        // the cell has a known size for the samples below.
        list->itemDelegate()->paint(&p, option, list->model()->index(5, 0));
    }
    // All three samples are taken at half the cell's height: x 7 in the lamp, 29 in the pen's
    // stroke and 51 in the fill. The pen colour 0x0000FF comes out red because red is the lowest
    // byte.
    EXPECT_EQ(image.pixelColor(7, 10), QColor(0xE0, 0, 0));         // off
    EXPECT_EQ(image.pixelColor(14 + 15, 10), QColor(0xFF, 0, 0));   // the pen's stroke
    EXPECT_EQ(image.pixelColor(14 + 37, 10), QColor(0, 0xFF, 0));   // the fill
}

TEST(CadMessageHint, HidesTwoSecondsAfterTheFirstMessageAndTheSecondReplacesTheFirst)
{
    QWidget panel;
    panel.resize(300, 200);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    THint_messaggio hint(&panel);
    // ShowAt takes screen coordinates while pos() is relative to the panel, so (20, 30) has to be
    // mapped out here and must come back unchanged.
    const QPoint at = panel.mapToGlobal(QPoint(20, 30));
    hint.ShowAt(at.x(), at.y(), QStringLiteral("primo"));
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.pos(), QPoint(20, 30));
    // Slept without handling events, so that a busy machine cannot let the first timer fire
    // before the second message comes.
    QThread::msleep(1500);
    hint.ShowAt(at.x(), at.y(), QStringLiteral("secondo messaggio"));
    EXPECT_EQ(hint.Text(), QStringLiteral("secondo messaggio"));
    EXPECT_TRUE(hint.isVisible());
    // The timer of the first message goes on.
    EXPECT_LE(hint.Timer().remainingTime(), 600);
    // After the 1500 ms sleep about 500 ms of the first message's two seconds are left, and 700 ms
    // runs past them. Had the second message restarted the timer, the hint would still be up.
    QTest::qWait(700);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_FALSE(hint.Timer().isActive());

    // Near the right edge it is moved back inside its panel.
    const QPoint edge = panel.mapToGlobal(QPoint(295, 30));
    hint.ShowAt(edge.x(), edge.y(), QStringLiteral("un messaggio piuttosto lungo"));
    // right() is the last column inside the rectangle, so in a panel 300 pixels wide the limit is
    // 299.
    EXPECT_LE(hint.geometry().right(), panel.width() - 1);

    // Without a panel nothing shows.
    THint_messaggio orphan(nullptr);
    orphan.ShowAt(0, 0, QStringLiteral("x"));
    EXPECT_FALSE(orphan.isVisible());
    EXPECT_FALSE(orphan.Timer().isActive());
}

TEST_F(CadSettings, ModivarRefusesAHalfTurnAboveTwoHundredAndShowsTheBitmapSizeOnly)
{
    ScriptedDialogs dialogs;
    Tcadeng &e = form->Engine();
    const QSize surface = form->Surface()->Surface().size();
    // Edits a value cell as a user does: F2 opens the editor, Ctrl+A selects the old text so that
    // the typing replaces it, and Return commits it.
    auto edit = [](FormDriver &dd, int row, const QString &text) {
        dd.pickCell(QStringLiteral("GrigliaVariabili"), 1, row);
        dd.pressKey(Qt::Key_F2);
        dd.pressKey(Qt::Key_A, Qt::ControlModifier);
        dd.typeKeys(text);
        dd.pressKey(Qt::Key_Return);
    };
    dialogs.expectForm(QStringLiteral("Dialogovariabili"), [&](QDialog &d) {
        FormDriver dd(&d);
        edit(dd, 3, QStringLiteral("5000"));
        edit(dd, 13, QStringLiteral("400"));
        edit(dd, 7, QStringLiteral("2.5"));
        dd.click(QStringLiteral("OKBtn"));
    });
    // Answers the error box about row 13, which comes up once OK is pressed in the dialog.
    dialogs.expectMessage(dialogs::Abort);
    button("Variabilibutt")->click();
    EXPECT_TRUE(dialogs.allUsed());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Errore riga < 13>"))) << dialogs.messages()[0].toStdString();
    // The 400 of row 13 is refused and the old half turn stays, yet the text height from row 7 is
    // taken although the error box was aborted.
    EXPECT_EQ(e.HalfTurn, 180);
    EXPECT_EQ(e.DefaultTextHeight, 2.5);
    // The 5000 typed into row 3 does not resize the window's picture.
    EXPECT_EQ(form->Surface()->Surface().size(), surface);
}

TEST_F(CadSettings, TheSnapFilterAddsOneModeToTheInitialFlagsAndIgnoresUnknownKinds)
{
    Tcadeng &e = form->Engine();
    const struct {
        uint32_t kind;
        int32_t added;
    } cases[] = {{0, 0}, {1, 0x40}, {4, 0x200}, {9, 0x4000}, {10, 0x20000}, {11, 0x40000}, {12, 0x10000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // Whatever was set before, the filter starts from the window's initial modes.
        e.SnapFlags = 0x7FFF0;
        form->SetSnapFilter(c.kind);
        // The filter replaces the flags instead of adding to them: kind 4 gives 7 | 0x200 = 0x207
        // with nothing left of 0x7FFF0, and kind 0 leaves the plain 7.
        EXPECT_EQ(e.SnapFlags, 7 | c.added);
    }
    for (const uint32_t unknown : {13u, 100u, 0xFFFFFFFFu}) {
        // An arbitrary value that no known kind produces, so a reset to the initial modes would be
        // noticed. Kind 13 is one past the highest kind listed above.
        e.SnapFlags = 0x123;
        form->SetSnapFilter(unknown);
        EXPECT_EQ(e.SnapFlags, 0x123) << unknown;
    }
}

TEST_F(CadSettings, TheStructuralFoldersTakeEitherSeparatorAndAMissingDataFolderIsMade)
{
    QTemporaryDir dir;
    // Each path mixes both separators; one lacks the closing separator and the other has it, and
    // both must come out with forward slashes and a single one at the end.
    const QString data = dir.path() + QStringLiteral("/dati\\vxk"), program = dir.path() + QStringLiteral("\\prog/");
    form->SetStructuralFolders(data, program);
    EXPECT_EQ(form->StructuralDataFolder(), dir.path() + QStringLiteral("/dati/vxk/"));
    EXPECT_EQ(form->StructuralProgramFolder(), dir.path() + QStringLiteral("/prog/"));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/dati/vxk")).isDir());
    // An empty folder keeps the one given before.
    form->SetStructuralFolders(QString(), QString());
    // Checked for both folders, since each argument is taken or ignored on its own.
    EXPECT_EQ(form->StructuralDataFolder(), dir.path() + QStringLiteral("/dati/vxk/"));
    EXPECT_EQ(form->StructuralProgramFolder(), dir.path() + QStringLiteral("/prog/"));
}
