// The program's own message boxes, shown for real (no scripted answers).
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Shows a box with the given caption, reads the title it was given and answers it.
QString titleOfBox(const QString &caption)
{
    QString title;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    platform::dialogs::messageBox(nullptr, QStringLiteral("Testo"), caption, platform::dialogs::Icon::Information);
    return title;
}

} // namespace

// A box without a caption of its own bears the program's title, as every other window does, and
// not the name of its executable file.
TEST(MessageBoxes, WithoutACaptionTheyBearTheProgramsTitle)
{
    const QString display = QApplication::applicationDisplayName();
    QApplication::setApplicationDisplayName(QStringLiteral("Viatrix - N.R.P."));
    EXPECT_EQ(titleOfBox(QString()), QStringLiteral("Viatrix - N.R.P."));
    EXPECT_EQ(titleOfBox(QStringLiteral("Stazioni")), QStringLiteral("Stazioni"));
    QApplication::setApplicationDisplayName(display);
}

// A form that reports while it starts, before it is shown, has its box over the window that opened
// it: a box owned by a hidden window would stand at the screen's corner.
TEST(MessageBoxes, AHiddenOwnerLendsItsBoxToTheNearestShownWindow)
{
    QWidget main;
    main.resize(400, 300);
    main.show();
    auto *form = new QWidget(&main, Qt::Window);
    struct Case { QWidget *owner; QWidget *expected; } cases[] = {
        {form, &main},     // hidden form of a shown window
        {&main, &main},    // shown owner stays
        {nullptr, nullptr} // no owner stays without one
    };
    for (const Case &c : cases) {
        QWidget *parent = reinterpret_cast<QWidget *>(1);
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                parent = box->parentWidget();
                box->button(QMessageBox::Ok)->click();
            }
        });
        platform::dialogs::showError(c.owner, QStringLiteral("Errore"));
        EXPECT_EQ(parent, c.expected);
    }
}

// Esc and the box's own close button answer what the seam says they answer (what the test seam's
// dismissed boxes give): Cancel where there is one, so a question with Sì / No / Annulla is never
// answered No by a box pushed away.
TEST(MessageBoxes, EscAndTheCloseButtonAnswerTheEscapeButton)
{
    namespace d = platform::dialogs;
    const int cases[] = {d::Yes | d::No, d::Yes | d::No | d::Cancel, d::Ok, d::Ok | d::Cancel, d::Abort | d::Retry | d::Ignore};
    EXPECT_EQ(d::escapeButton(d::Yes | d::No | d::Cancel), d::Cancel);
    EXPECT_EQ(d::escapeButton(d::Yes | d::No), d::No);
    EXPECT_EQ(d::escapeButton(d::Retry | d::Ignore), 0);
    for (const int buttons : cases)
        for (const bool byEscape : {true, false}) {
            SCOPED_TRACE(testing::Message() << "buttons " << buttons << (byEscape ? " Esc" : " closed"));
            bool seen = false;
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                seen = true;
                if (byEscape) {
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(box, &esc);
                } else {
                    box->close();
                }
            });
            const int answer = d::messageBox(nullptr, QStringLiteral("Vuoi salvare le modifiche ?"), QString(), d::Icon::Question, buttons);
            EXPECT_TRUE(seen);
            EXPECT_EQ(answer, d::escapeButton(buttons));
        }
}
