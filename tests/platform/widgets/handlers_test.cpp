/*
 * Checks the guard around event handlers, the shift state made from Qt's modifiers and buttons,
 * and the dialog functions, answered by a script or worked for real. The reporter of caught
 * exceptions is shared by the whole program, so a test that replaces it must put the previous one
 * back before the captured locals go. Opening a dialog blocks until it is answered: scripted
 * answers are therefore queued beforehand, and real file dialogs are worked from a timer set just
 * before the call. A second timer closes what is still open, so that a wrong answer fails the test
 * instead of hanging it.
 */
#include "platform/widgets/handlers.h"
#include "platform/widgets/dialogs.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

using namespace platform::handlers;
using platform::dialogs::Ok;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// A form whose handlers fail in two ways: Vai throws an exception object, Altro a bare int. The
// text field's handler does not throw and shows that signal arguments arrive.
class TThrowingForm : public QWidget
{
public:
    TThrowingForm()
    {
        setObjectName(QStringLiteral("ThrowingForm"));
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Vai"), this);
        button->setObjectName(QStringLiteral("Vai"));
        other = new QPushButton(QStringLiteral("Altro"), this);
        other->setObjectName(QStringLiteral("Altro"));
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Campo"));
        layout->addWidget(button);
        layout->addWidget(other);
        layout->addWidget(edit);
        // clicked(bool) carries an argument the handler does not take.
        connectHandler(button, &QPushButton::clicked, this, &TThrowingForm::VaiClick);
        // An int has no what() to read, so the report for this button cannot take its text from
        // the thrown value.
        connectHandler(other, &QPushButton::clicked, this, [this] {
            ++calls;
            throw 42;
        });
        // Qt sends textEdited only for a user's editing, not for QLineEdit::setText, so a filled
        // field proves that the driver typed.
        connectHandler(edit, &QLineEdit::textEdited, this, [this](const QString &t) { edited = t; });
    }
    void VaiClick()
    {
        // Counted before the throw, so the number tells that the handler was entered even though
        // it never finishes.
        ++calls;
        throw std::runtime_error("Asse non trovato");
    }
    QPushButton *button;
    QPushButton *other;
    QLineEdit *edit;
    int calls = 0;
    QString edited;
};

} // namespace

TEST(Handlers, AnExceptionInAHandlerIsReportedInAnErrorBoxAndGoesNoFurther)
{
    TThrowingForm form;
    FormDriver driver(&form);
    ScriptedDialogs dialogs;
    // Two answers, one for each click below. They must be queued first, because the error box
    // opens while the click is still being handled.
    dialogs.expectMessage();
    dialogs.expectMessage();
    driver.click(QStringLiteral("Vai"));
    driver.click(QStringLiteral("Altro"));
    EXPECT_EQ(form.calls, 2);
    // This stops the test on a wrong count, as the lines below index into the list.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Asse non trovato"));
    EXPECT_EQ(dialogs.shown()[0].icon, platform::dialogs::Icon::Critical);
    // Something that is no exception object still gets a message.
    EXPECT_EQ(dialogs.shown()[1].text, QStringLiteral("Errore non previsto"));
    // Handlers with parameters receive the signal's arguments.
    driver.setText(QStringLiteral("Campo"), QStringLiteral("ab"));
    EXPECT_EQ(form.edited, QStringLiteral("ab"));
}

TEST(Handlers, AReplacedReporterReceivesTheWindowAndIsPutBack)
{
    QWidget *where = nullptr;
    QString message;
    // setReporter hands back the reporter it replaces, which is what makes restoring it possible.
    const TReporter previous = setReporter([&](QWidget *w, const QString &m) {
        where = w;
        message = m;
    });
    const testsupport::ScopeGuard putBack([previous] { setReporter(previous); }); // the reporter captures locals
    TThrowingForm form;
    // VaiClick is called directly, not through its button, so that the answer of guarded can be
    // read: false after an exception, true when the call came to its end.
    EXPECT_FALSE(guarded(&form, [&] { form.VaiClick(); }));
    EXPECT_TRUE(guarded(&form, [] {}));
    setReporter(previous);
    EXPECT_EQ(where, &form);
    EXPECT_EQ(message, QStringLiteral("Asse non trovato"));
    // A reporter that throws itself is contained.
    setReporter([](QWidget *, const QString &) { throw std::logic_error("x"); });
    // Two exceptions are in play: "y" from the call, then "x" from the reporter told about it. The
    // answer is still false, and there is no window to name.
    EXPECT_FALSE(guarded(nullptr, [] { throw std::runtime_error("y"); }));
    setReporter(previous);
}

TEST(Handlers, ShiftStateFromModifiersAndButtons)
{
    struct Case {
        Qt::KeyboardModifiers mods;
        Qt::MouseButtons buttons;
        bool dbl;
        TShiftState expected;
    };
    // The keypad modifier has no flag of its own: with the left button it gives ssLeft alone. A
    // double click cannot be read from the modifiers or buttons, so it comes as a separate
    // argument.
    const Case cases[] = {
        {Qt::NoModifier, Qt::NoButton, false, 0},
        {Qt::ShiftModifier, Qt::NoButton, false, ssShift},
        {Qt::AltModifier | Qt::ControlModifier, Qt::NoButton, false, ssAlt | ssCtrl},
        {Qt::KeypadModifier, Qt::LeftButton, false, ssLeft},
        {Qt::NoModifier, Qt::RightButton | Qt::MiddleButton, false, ssRight | ssMiddle},
        {Qt::ShiftModifier, Qt::LeftButton, true, ssShift | ssLeft | ssDouble},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shiftState(c.mods, c.buttons, c.dbl), c.expected) << int(c.expected);

    const QPointF at(1, 1);
    // Modifiers and buttons here are those of a plain press with Ctrl held; only the event's type
    // tells that it is a double click.
    const QMouseEvent dbl(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(shiftStateOf(&dbl), ssCtrl | ssLeft | ssDouble);
    // On release the button is no longer held.
    const QMouseEvent up(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    // Qt gives the button that changed (left) apart from those still held (none). Only the held
    // ones count, so Shift alone remains.
    EXPECT_EQ(shiftStateOf(&up), ssShift);
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(shiftStateOf(&key), ssAlt);
}

namespace {

// Makes a dialog without a parent, which the caller must delete; the pointer put in edit is a
// child and goes with it. OK accepts, and there is no cancel button, so a script rejects it with
// Escape.
QDialog *makeNameDialog(QLineEdit **edit)
{
    auto *d = new QDialog;
    d->setObjectName(QStringLiteral("NomeDialog"));
    d->setWindowTitle(QStringLiteral("Nome"));
    auto *layout = new QVBoxLayout(d);
    *edit = new QLineEdit(d);
    (*edit)->setObjectName(QStringLiteral("Nome"));
    auto *ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("OK"));
    layout->addWidget(*edit);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    return d;
}

} // namespace

TEST(DialogSeam, AScriptFillsTheProgramsOwnDialogAndClosesIt)
{
    QLineEdit *edit = nullptr;
    std::unique_ptr<QDialog> d(makeNameDialog(&edit));
    ScriptedDialogs dialogs;
    // Scripts are used in the order they were queued: the first execDialog gets this one, which
    // accepts, and the second gets the one that ends with Escape.
    dialogs.expectForm(QStringLiteral("NomeDialog"), [](QDialog &dialog) {
        FormDriver driver(&dialog);
        driver.setText(QStringLiteral("Nome"), QStringLiteral("Asse 1"));
        driver.click(QStringLiteral("OK"));
    });
    dialogs.expectForm([](QDialog &dialog) {
        FormDriver driver(&dialog);
        driver.setText(QStringLiteral("Nome"), QStringLiteral("altro"));
        driver.pressKey(Qt::Key_Escape);
    });
    EXPECT_EQ(platform::dialogs::execDialog(*d), QDialog::Accepted);
    // Checked between the two runs on purpose: the second script types "altro" into the same
    // field, and rejecting a dialog does not undo what was typed.
    EXPECT_EQ(edit->text(), QStringLiteral("Asse 1"));
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(platform::dialogs::execDialog(*d), QDialog::Rejected);
    EXPECT_TRUE(dialogs.allUsed());
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].kind, platform::dialogs::Kind::Form);
    // The caption is the window's title, not the object name NomeDialog by which the script was
    // matched.
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Nome"));
}

TEST(DialogSeam, ADialogLeftOpenOrNotExpectedFailsTheTestAndCountsAsCancelled)
{
    QLineEdit *edit = nullptr;
    std::unique_ptr<QDialog> d(makeNameDialog(&edit));
    // Neither Accepted (1) nor Rejected (0), so the checks below cannot pass unless execDialog
    // really returned an answer.
    int result = -1;
    // The script object lives inside the checked statement, so failures reported up to its
    // destruction are caught too. Exactly one is allowed, and it must hold the given text.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expectForm([](QDialog &) {});
            result = platform::dialogs::execDialog(*d);
        },
        "left open");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    // The queued answer is for a message box, so it does not serve for a form and the dialog
    // counts as unexpected.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expectMessage();
            result = platform::dialogs::execDialog(*d);
        },
        "unexpected dialog");
    EXPECT_EQ(result, QDialog::Rejected);
    // A script whose lookup fails ends there; the dialog is closed for it.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expectForm([](QDialog &dialog) { FormDriver(&dialog).click(QStringLiteral("Annulla")); });
            result = platform::dialogs::execDialog(*d);
        },
        "Annulla");
    // The dialog has no control named Annulla. The failed lookup must not leave execDialog as an
    // exception; the caller just sees a cancelled dialog.
    EXPECT_EQ(result, QDialog::Rejected);
}

// A filter of "text|masks" pairs opens on the entry asked for and answers the entry in force
// when the file was chosen; masks written in capitals also find files in small letters.
TEST(DialogSeam, AnIndexedFilterPreselectsItsEntryAndAnswersTheOneChosen)
{
    // The text before the bar is kept as it stands, unclosed bracket included, and the masks are
    // added after it in a bracket of their own.
    EXPECT_EQ(platform::dialogs::pairFilterEntries(QStringLiteral("Dati di campagna Palm NRP (*.EWR|*.EWR")),
              QStringList{QStringLiteral("Dati di campagna Palm NRP (*.EWR (*.EWR *.ewr)")});
    // Each mask is followed by its form in the other letter case, so *.FLD brings *.fld and *.x
    // brings *.X. In *.* there is nothing to change, and it stands once.
    EXPECT_EQ(platform::dialogs::pairFilterEntries(QStringLiteral("A|*.FLD;*.x|B|*.*")),
              (QStringList{QStringLiteral("A (*.FLD *.fld *.x *.X)"), QStringLiteral("B (*.*)")}));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rilievo.gsi"));
    testsupport::writeBytes(file, "x");
    QString preselected;
    // Set before the call that blocks, it runs inside the dialog's own event loop, when the dialog
    // is already the active modal window. The captured locals outlive it, as the call returns
    // first.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        preselected = dialog->selectedNameFilter();
        // The dialog knows its entries in their expanded form, so the entry is selected by that
        // text and not by "Leica|*.GSI".
        dialog->selectNameFilter(QStringLiteral("Leica (*.GSI *.gsi)"));
        dialog->selectFile(file);
        // QFileDialog makes accept protected while QDialog has it public, hence the cast; the call
        // is virtual and still runs the file dialog's version.
        static_cast<QDialog *>(dialog)->accept();
    });
    // Goes in as the entry to open on and comes back as the one in force, counted from 1: 3 is
    // Tutti, and choosing Leica makes it 2.
    int index = 3;
    const QString chosen = platform::dialogs::openFileName(nullptr, QString(), dir.path(),
                                                           QStringLiteral("Nikon|*.FLD|Leica|*.GSI|Tutti|*.*"), index);
    EXPECT_EQ(preselected, QStringLiteral("Tutti")); // the masks are not shown
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("rilievo.gsi"));
    EXPECT_EQ(index, 2);
}

// The program proposes a project's file by the project's name alone ("Strada" for the model
// "Strada.OBJDTM3D"): the dialog shows it as that file, its open button takes it (it was greyed
// out over "Strada", only Return opened it), and a click opens it. An entry whose masks name no
// one extension adds none; a proposal of no file stays as it came, the button greyed.
TEST(DialogSeam, AProposedNameWithoutExtensionIsShownAsItsFileAndTheOpenButtonTakesIt)
{
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath(QStringLiteral("Strada.OBJDTM3D")), "x");
    enum class Open { Indexed, Plain };
    const struct {
        Open open;
        const char *filter;
        const char *proposed;
        const char *shown; // "" when the button stays greyed and nothing is opened
    } cases[] = {
        {Open::Indexed, "Modelli 3D (*.OBJDTM3D)|*.OBJDTM3D", "Strada", "Strada.OBJDTM3D"},
        {Open::Indexed, "Modelli 3D (*.OBJDTM3D)|*.OBJDTM3D;*.OBJ|Tutti|*.*", "strada", "Strada.OBJDTM3D"},
        {Open::Plain, "Modelli 3D (*.OBJDTM3D *.objdtm3d)", "Strada", "Strada.OBJDTM3D"},
        {Open::Indexed, "Curve (*.ARE)|*.ARE", "Strada", ""},
        {Open::Indexed, "Tutti|*.*", "Strada", "Strada"}, // the file of that very name, written below
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        // Written only for the last row, which must stay last: the file remains in the folder, and
        // the rows before it rely on the bare name Strada naming nothing.
        if (QString::fromLatin1(c.shown) == QStringLiteral("Strada"))
            testsupport::writeBytes(dir.filePath(QStringLiteral("Strada")), "x");
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            // Lets the dialog deal with what is pending, so that the name and the button are read
            // in their settled state.
            QCoreApplication::processEvents();
            // This is the object name inside Qt's own file dialog; a native dialog of the desktop
            // would have no such child.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *box = dialog->findChild<QDialogButtonBox *>();
            // A failed ASSERT in here leaves only the lambda, not the test. The dialog then stays
            // open until the guard timer closes it.
            ASSERT_TRUE(name && box);
            QPushButton *open = box->button(QDialogButtonBox::Open);
            ASSERT_NE(open, nullptr);
            // An empty expected name means that nothing can be opened: the dialog is rejected, and
            // the empty answer matches the empty name in the last check.
            if (*c.shown) {
                EXPECT_EQ(name->text().toStdString(), c.shown);
                EXPECT_TRUE(open->isEnabled());
                QTest::mouseClick(open, Qt::LeftButton);
            } else {
                EXPECT_EQ(name->text().toStdString(), c.proposed);
                EXPECT_FALSE(open->isEnabled());
                dialog->reject();
            }
        });
        // Whatever the dialog answered (a "file not found" box), nothing stays open.
        bool leftOpen = false;
        QTimer guard;
        guard.setSingleShot(true);
        // A box may stand on top of the dialog, so the topmost modal window is closed again and
        // again until none is left. Without this openFileName would never return.
        QObject::connect(&guard, &QTimer::timeout, [&] {
            while (QWidget *modal = QApplication::activeModalWidget()) {
                leftOpen = true;
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
                else
                    modal->close();
                QCoreApplication::processEvents();
            }
        });
        // Started before the blocking call and stopped right after it, so it goes off only if the
        // dialog is still open after a second and a half.
        guard.start(1500);
        // Entries count from 1, so the first one is in force when the proposed name is completed.
        int index = 1;
        const QString proposal = dir.filePath(QString::fromLatin1(c.proposed));
        const QString chosen = c.open == Open::Indexed
                                   ? platform::dialogs::openFileName(nullptr, QString(), proposal, QString::fromLatin1(c.filter), index)
                                   : platform::dialogs::openFileName(nullptr, QString(), proposal, QString::fromLatin1(c.filter));
        guard.stop();
        EXPECT_FALSE(leftOpen);
        EXPECT_EQ(QFileInfo(chosen).fileName().toStdString(), c.shown);
    }
}

// A name typed in another letter case than the file's opens that file, as a save writes into it:
// in the program's open dialogs (plain, indexed filter, open-or-new) and for any answer that
// comes through the seam. A name that names no file in any case stays as it was typed.
TEST(DialogSeam, OpenDialogsTakeATypedNameWhateverItsLetterCase)
{
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath(QStringLiteral("Cerchi.dis")), "x");
    testsupport::writeBytes(dir.filePath(QStringLiteral("strada1.TOP")), "x");
    enum class Open { Plain, Indexed, OrNew };
    // "cerchi" takes two steps: the entry in force makes it cerchi.DIS, which is then matched to
    // Cerchi.dis. STRADA1.TOP is typed while the entry for *.DIS is in force and must be found all
    // the same. Nuovo.dis names no file and comes back as typed.
    const struct {
        Open open;
        const char *typed;
        const char *opened;
        bool clicked; // the open button clicked rather than Return: it must be active
    } cases[] = {
        {Open::Plain, "CERCHI.DIS", "Cerchi.dis", false},
        {Open::Plain, "CERCHI.DIS", "Cerchi.dis", true},
        {Open::Indexed, "STRADA1.TOP", "strada1.TOP", false},
        {Open::Indexed, "STRADA1.TOP", "strada1.TOP", true},
        {Open::Indexed, "cerchi", "Cerchi.dis", false}, // the entry's extension, then the case
        {Open::Indexed, "cerchi", "Cerchi.dis", true},
        {Open::OrNew, "cerchi.DIS", "Cerchi.dis", false},
        {Open::OrNew, "Nuovo.dis", "Nuovo.dis", false},
    };
    for (const auto &c : cases) {
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            // With the whole text selected, the first key typed replaces whatever the field held.
            name->selectAll();
            // Typed into the field that has the dialog's focus, as a keyboard does.
            ASSERT_EQ(dialog->focusWidget(), name);
            QTest::keyClicks(dialog->focusWidget(), QString::fromLatin1(c.typed));
            // Return is handled without touching the button, whereas a click on a disabled button
            // does nothing. A name can thus pass one way and fail the other, so most names are
            // tried both ways.
            if (!c.clicked) {
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
                return;
            }
            QCoreApplication::processEvents();
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            QPushButton *open = buttons->button(QDialogButtonBox::Open);
            ASSERT_NE(open, nullptr);
            EXPECT_TRUE(open->isEnabled()) << c.typed;
            QTest::mouseClick(open, Qt::LeftButton);
        });
        // A "file not found" box, or the dialog left open, is closed here and counts as a fault.
        bool leftOpen = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            while (QWidget *modal = QApplication::activeModalWidget()) {
                leftOpen = true;
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
                else
                    modal->close();
                QCoreApplication::processEvents();
            }
        });
        guard.start(1500);
        QString chosen;
        int index = 1;
        switch (c.open) {
        case Open::Plain:
            chosen = platform::dialogs::openFileName(nullptr, QString(), dir.path(), QStringLiteral("Disegni (*.DIS *.dis)"));
            break;
        case Open::Indexed:
            chosen = platform::dialogs::openFileName(nullptr, QString(), dir.path(),
                                                     QStringLiteral("Disegni|*.DIS|Progetti|*.TOP|Tutti|*.*"), index);
            break;
        case Open::OrNew:
            chosen = platform::dialogs::openOrNewFileName(nullptr, QString(), dir.path(), QStringLiteral("Disegni (*.DIS *.dis)"));
            break;
        }
        guard.stop();
        EXPECT_FALSE(leftOpen) << c.typed;
        EXPECT_EQ(QFileInfo(chosen).fileName().toStdString(), c.opened) << c.typed;
        // The folder is compared apart from the name, so the right name in another folder fails
        // too.
        EXPECT_EQ(QFileInfo(chosen).absolutePath().toStdString(), QFileInfo(dir.path()).absoluteFilePath().toStdString()) << c.typed;
    }

    // Through the seam: whatever answers the open dialog, the file that is there comes back.
    ScriptedDialogs dialogs;
    // The script is made only after the loop, which needed the real dialogs. From here on the
    // calls are answered from the queue, in order.
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, dir.filePath(QStringLiteral("CERCHI.DIS")));
    // An answer for the indexed form carries the entry as well as the path; the path is still
    // corrected to strada1.TOP.
    dialogs.expectFile(dir.filePath(QStringLiteral("STRADA1.top")), 2);
    EXPECT_EQ(platform::dialogs::openFileName(nullptr, QString(), dir.path(), QString()), dir.filePath(QStringLiteral("Cerchi.dis")));
    int index = 1;
    EXPECT_EQ(platform::dialogs::openFileName(nullptr, QString(), dir.path(), QStringLiteral("A|*.DIS|B|*.TOP"), index),
              dir.filePath(QStringLiteral("strada1.TOP")));
}

// A huge count can end in bad_alloc or in length_error, so both are told as lack of memory. The
// errors from at() and "stoi" get the general message. A runtime_error is treated differently: the
// first test expects its own text to be shown.
TEST(Handlers, TheLibrarysExceptionTextsNeverReachTheUser)
{
    // What a count read from a damaged file once showed: the library's own words.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[] { throw std::bad_alloc(); }, QStringLiteral("Memoria insufficiente per completare l'operazione")},
        {[] { throw std::length_error("vector::_M_default_append"); },
         QStringLiteral("Memoria insufficiente per completare l'operazione")},
        {[] { std::vector<int> v; (void)v.at(3); }, QStringLiteral("Errore non previsto")},
        {[] { throw std::invalid_argument("stoi"); }, QStringLiteral("Errore non previsto")},
    };
    for (const auto &[raise, expected] : cases) {
        QString message;
        // The reporter writes into this round's message, so it has to be replaced again before the
        // round ends.
        const TReporter previous = setReporter([&](QWidget *, const QString &m) { message = m; });
        try {
            raise();
        } catch (...) {
            // Called from inside the catch block, because only there is an exception current for
            // it to look at.
            reportCurrentException(nullptr);
        }
        setReporter(previous);
        EXPECT_EQ(message, expected);
    }
}
