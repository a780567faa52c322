// A window that closes ends the CAD input it started, however it is closed: its own button or
// the title bar's close box (a close event), or hidden by the editor that showed it. No prompt of
// a window that is gone waits in the CAD window, and a points-book button follows the book.
#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormVertici.h"
#include "platform/widgets/dialogs.h"
#include "shell/EditorTable.h"
#include "support/core/RecordingKelvast.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/programfolders.h"
#include "survey/forms/FormSquadri.h"
#include "survey/forms/FormVertici_aree.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_stazioni.h"
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/FormModelli3D.h"
#include "terrain/forms/FormVertici_Modelli3D.h"
#include "terrain/forms/Formlinee_discont.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSet>
#include <gtest/gtest.h>

namespace {

namespace dialogs = platform::dialogs;

// Whatever an editor asks without a project is answered as a user who goes on would: No,
// Cancel, nothing chosen.
struct TAnswersDeclined {
    dialogs::Provider previous = dialogs::setProvider([](const dialogs::Request &) { return dialogs::Answer{}; });
    ~TAnswersDeclined() { dialogs::setProvider(std::move(previous)); }
};

// The editors' window, on the recording CAD server with its event channel.
struct TEditorsOnRecorder {
    testsupport::TProgramFolders folders;
    TAnswersDeclined declined;
    testsupport::TRecordingKelvast cad;
    QMainWindow main;
    QMenu layers;
    shell::TEditorHolder holder;

    TEditorsOnRecorder()
    {
        testsupport::AttachChannel(cad);
        layers.addAction(QStringLiteral("TERRENO"));
        holder.CreateAll(&main, &cad, &layers, shell::EditorTable());
    }
    ~TEditorsOnRecorder() { holder.ReleaseAll(); }

    // Every editor that takes its points from the book is given it, as a project does.
    void giveEveryEditorTheBook()
    {
        auto *book = qobject_cast<survey::TFormCoord *>(holder.Editor(QStringLiteral("TFormCoord")));
        book->ResetForFile(QString(), false);
        if (auto *f = qobject_cast<survey::TFormStazioni *>(holder.Editor(QStringLiteral("TFormStazioni"))))
            f->ResetForFile(QString(), book, true);
        if (auto *f = qobject_cast<survey::TFormSquadri *>(holder.Editor(QStringLiteral("TFormSquadri"))))
            f->ResetForFile(QString(), false, book);
        if (auto *f = qobject_cast<survey::TFormVertici_aree *>(holder.Editor(QStringLiteral("TFormVertici_aree"))))
            f->ResetForFile(QString(), false, nullptr, book);
        if (auto *f = qobject_cast<terrain::TFormLimitDTM *>(holder.Editor(QStringLiteral("TFormLimitDTM"))))
            f->ResetForFile(QString(), false, book);
        if (auto *f = qobject_cast<terrain::TFormlinee_discont *>(holder.Editor(QStringLiteral("TFormlinee_discont"))))
            f->ResetForFile(QString(), false, book);
        if (auto *f = qobject_cast<terrain::TFormVertici_Modelli3D *>(holder.Editor(QStringLiteral("TFormVertici_Modelli3D"))))
            f->ResetForFile(QString(), false, qobject_cast<terrain::TFormModelli3D *>(holder.Editor(QStringLiteral("TFormModelli3D"))),
                            book);
        if (auto *f = qobject_cast<alignment::TFormVertici *>(holder.Editor(QStringLiteral("TFormVertici"))))
            f->ResetForFile(QString(), false, qobject_cast<alignment::TFormPolig *>(holder.Editor(QStringLiteral("TFormPolig"))), book);
    }

    // The last index of any of the members in the call log, -1 when none was called.
    int lastCall(const QStringList &members) const
    {
        for (int i = static_cast<int>(cad.Calls.size()) - 1; i >= 0; --i)
            for (const QString &m : members)
                if (cad.Calls[i].startsWith(m + u'('))
                    return i;
        return -1;
    }
    // The CAD window runs an input or a command a window started and nobody ended.
    bool inputLeftRunning() const
    {
        return lastCall({QStringLiteral("Inizia_Input_Punti"), QStringLiteral("Comando_Seleziona_ed_EstraiPuntiEx")})
               > lastCall({QStringLiteral("Enter_Sequenza_Input"), QStringLiteral("Esci_Sequenza_input")});
    }
};

} // namespace

// Every editor whose "Nuovo" starts a point input, closed with its button, with the close box of
// its title bar, or hidden by the program (the editor that showed it closing it): the input ends
// with it. Opened again after it was hidden mid-input, the editor starts clean: "Nuovo" is up,
// and a click on it does what it did on the first opening (the button stays down, the input
// runs, a pick fills the new row).
TEST(ClosingInput, AWindowClosedInAnyWayEndsTheInputItStarted)
{
    TEditorsOnRecorder e;
    QList<QWidget *> editors;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *sw = w->isWindow() ? w->findChild<QAbstractButton *>(QStringLiteral("cad_butt")) : nullptr;
        if (sw && sw->window() == w && w->findChild<QLineEdit *>(QStringLiteral("Edit_ricev"))
            && w->findChild<QAbstractButton *>(QStringLiteral("new_butt")))
            editors << w;
    }
    // The pick's easting shows in the editor's grid or panel.
    const QString picked = QStringLiteral("4321.5");
    const auto shows = [&picked](const QWidget *w) {
        for (const QLineEdit *field : w->findChildren<QLineEdit *>())
            if (field->objectName() != QStringLiteral("Edit_ricev") && field->text().contains(picked))
                return true;
        for (const QAbstractItemView *view : w->findChildren<QAbstractItemView *>())
            if (const QAbstractItemModel *m = view->model())
                for (int r = 0; r < m->rowCount(); ++r)
                    for (int c = 0; c < m->columnCount(); ++c)
                        if (m->index(r, c).data().toString().contains(picked))
                            return true;
        return false;
    };
    enum class Way { First, Button, CloseBox, Hidden, Again };
    QSet<QString> started, again, filledAgain;
    for (QWidget *w : editors) {
        const QString name = QString::fromLatin1(w->metaObject()->className());
        bool firstDown = false, firstFilled = false; // on the first opening
        for (const Way way : {Way::First, Way::Button, Way::CloseBox, Way::Hidden, Way::Again}) {
            SCOPED_TRACE(name.toStdString()
                         + (way == Way::First      ? " first opening"
                            : way == Way::Button   ? " button"
                            : way == Way::CloseBox ? " close box"
                            : way == Way::Hidden   ? " hidden"
                                                   : " hidden mid-input, opened again"));
            if (way == Way::Again && !started.contains(name))
                break;
            // Opened from its menu with the project's book (a closing let it go); opened again
            // after being hidden, it is only shown.
            if (way != Way::Again)
                e.giveEveryEditorTheBook();
            w->show();
            testsupport::FormDriver drive(w);
            auto *sw = drive.find<QAbstractButton>(QStringLiteral("cad_butt"));
            if (sw->isCheckable() && !sw->isChecked())
                drive.click(QStringLiteral("cad_butt"));
            e.cad.Calls.clear();
            auto *newButton = drive.find<QAbstractButton>(QStringLiteral("new_butt"));
            if (way == Way::Again) {
                // Hidden mid-input by the last way: nothing of that input is left pressed, and
                // "Nuovo" works as it did the first time.
                EXPECT_FALSE(newButton->isChecked());
                drive.click(QStringLiteral("new_butt"));
                EXPECT_TRUE(e.inputLeftRunning()) << e.cad.Calls.join(u'\n').toStdString();
                EXPECT_EQ(newButton->isChecked(), firstDown);
                e.cad.PressMouse(4321.5, 8765.5, 0);
                EXPECT_EQ(shows(w), firstFilled);
                again << name;
                if (shows(w))
                    filledAgain << name;
                w->hide();
                EXPECT_FALSE(e.inputLeftRunning()) << e.cad.Calls.join(u'\n').toStdString();
                continue;
            }
            if (newButton->isVisible() && newButton->isEnabled() && !newButton->isChecked())
                drive.click(QStringLiteral("new_butt"));
            if (!e.inputLeftRunning()) {
                w->hide();
                continue;
            }
            if (way == Way::First) {
                started << name;
                firstDown = newButton->isChecked();
                firstFilled = !shows(w);
                e.cad.PressMouse(4321.5, 8765.5, 0);
                firstFilled = firstFilled && shows(w);
                w->hide();
                continue;
            }
            auto *exit = w->findChild<QAbstractButton *>(QStringLiteral("esci_butt"));
            if (way == Way::Button && exit && exit->isVisible() && exit->isEnabled())
                drive.click(QStringLiteral("esci_butt"));
            else if (way == Way::Hidden)
                w->hide();
            else
                w->close();
            if (w->isVisible()) {
                // Kept open (a question answered Cancel): nothing to say about its input.
                w->hide();
                continue;
            }
            EXPECT_FALSE(e.inputLeftRunning()) << e.cad.Calls.join(u'\n').toStdString();
            EXPECT_EQ(e.cad.PointCode, 0);
        }
    }
    // The point editors of the survey, the terrain, the road and the sections are among them.
    for (const char *name : {"survey::TFormCoord", "survey::TFormStazioni", "survey::TFormSquadri", "survey::TFormVertici_aree",
                             "terrain::TFormLimitDTM", "terrain::TFormVertici_Modelli3D", "terrain::TFormlinee_discont",
                             "alignment::TFormVertici", "alignment::TFormMODLIV", "sections::TFormSEZ", "sections::TFormMODSEZ",
                             "sections::TFormPg_sez", "shell::TFormDatiStavix"}) {
        EXPECT_TRUE(started.contains(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(again.contains(QString::fromLatin1(name))) << name;
    }
    // Mended: the sections book hidden while its "Nuova" waited for a trace, opened again:
    // "Nuova" added a row but did not stay down. It stays down and the trace is picked again.
    EXPECT_TRUE(filledAgain.contains(QStringLiteral("sections::TFormSEZ")));
}

// Mended: the points book shown with the stations list's "ENQ" and closed with its close box
// while its "Nuovo Punto" waited for a pick left "ENQ" pressed (one click then did nothing) and
// the CAD window at "Nuovo punto:". "Chiudi" after "Estrai" left "Seleziona entita :" there.
TEST(ClosingInput, ThePointsBookClosedMidInputEndsItAndRaisesTheButtonThatShowedIt)
{
    TEditorsOnRecorder e;
    auto *book = qobject_cast<survey::TFormCoord *>(e.holder.Editor(QStringLiteral("TFormCoord")));
    auto *stations = qobject_cast<survey::TFormStazioni *>(e.holder.Editor(QStringLiteral("TFormStazioni")));
    ASSERT_TRUE(book && stations);
    book->ResetForFile(QString(), true);
    stations->ResetForFile(QString(), book, false);
    stations->show();
    testsupport::FormDriver list(stations);
    auto *enq = list.find<QAbstractButton>(QStringLiteral("Butt_ENQ"));
    list.click(QStringLiteral("Butt_ENQ"));
    ASSERT_TRUE(book->isVisible());
    ASSERT_TRUE(enq->isChecked());

    testsupport::FormDriver points(book);
    if (!points.find<QAbstractButton>(QStringLiteral("cad_butt"))->isChecked())
        points.click(QStringLiteral("cad_butt"));
    e.cad.Calls.clear();
    points.click(QStringLiteral("new_butt"));
    ASSERT_TRUE(e.inputLeftRunning());
    ASSERT_EQ(book->PointCount(), 1); // the new row waiting for its point
    book->close(); // the title bar's close box
    EXPECT_FALSE(book->isVisible());
    EXPECT_EQ(book->PointCount(), 0);
    EXPECT_FALSE(e.inputLeftRunning()) << e.cad.Calls.join(u'\n').toStdString();
    EXPECT_FALSE(enq->isChecked());
    // One click shows the book again, with no input running and "Nuovo Punto" raised.
    list.click(QStringLiteral("Butt_ENQ"));
    EXPECT_TRUE(book->isVisible());
    EXPECT_TRUE(enq->isChecked());
    EXPECT_EQ(book->InputMode(), 0);
    EXPECT_FALSE(points.find<QAbstractButton>(QStringLiteral("new_butt"))->isChecked());

    // "Estrai", its number box closed as it came (its default), then the book closed: the book
    // of the project with its "Chiudi", the book the list showed with "ENQ".
    for (const bool withExit : {true, false}) {
        SCOPED_TRACE(withExit ? "Chiudi" : "ENQ");
        if (withExit) {
            book->hide();
            book->ResetForFile(QString(), false);
            book->show();
        } else {
            book->hide();
            book->ResetForFile(QString(), true);
            stations->ResetForFile(QString(), book, false);
            list.click(QStringLiteral("Butt_ENQ"));
        }
        ASSERT_TRUE(book->isVisible());
        e.cad.Calls.clear();
        points.click(QStringLiteral("Butt_Estrai_Punti_Da_CAD"));
        ASSERT_EQ(e.cad.CountOf(QStringLiteral("Comando_Seleziona_ed_EstraiPuntiEx")), 1);
        ASSERT_TRUE(e.inputLeftRunning());
        if (withExit)
            points.click(QStringLiteral("esci_butt"));
        else
            list.click(QStringLiteral("Butt_ENQ")); // the list hides the book
        EXPECT_FALSE(book->isVisible());
        EXPECT_FALSE(e.inputLeftRunning()) << e.cad.Calls.join(u'\n').toStdString();
        EXPECT_FALSE(enq->isChecked());
    }
    stations->hide();
}
