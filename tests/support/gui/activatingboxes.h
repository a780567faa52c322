// Boxes that behave as real ones for the dialog seam: each becomes the active window (the field
// loses the focus to it) and gives the activation back when it closes. Messages are answered OK,
// questions with the answer given (`question`, which a test may change between boxes), or, with
// kDismissed, as a real box answers Esc and its own close button.
#pragma once

#include "platform/widgets/dialogs.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>

namespace testsupport {

struct ActivatingBoxes {
    static constexpr int kDismissed = 0; // Esc, or the box's own close button
    QWidget box;
    QStringList texts; // every box's text, in order
    QList<int> buttons; // every box's buttons, in order
    int question;
    platform::dialogs::Provider previous;
    // Called with each box as it shows (what the windows show behind it can be read there).
    std::function<void(const platform::dialogs::Request &)> onBox;

    // `question`: platform::dialogs::Yes, platform::dialogs::No or kDismissed.
    explicit ActivatingBoxes(int answer) : question(answer)
    {
        namespace dialogs = platform::dialogs;
        box.resize(120, 40);
        previous = dialogs::setProvider([this](const dialogs::Request &r) {
            texts << r.text;
            buttons << r.buttons;
            if (onBox)
                onBox(r);
            QWidget *was = QApplication::activeWindow();
            box.show();
            box.activateWindow();
            (void)QTest::qWaitForWindowActive(&box);
            box.hide();
            if (was) {
                was->activateWindow();
                (void)QTest::qWaitForWindowActive(was);
            }
            if (question == kDismissed && r.kind == dialogs::Kind::Message)
                return dismissedAnswer(r);
            dialogs::Answer a;
            a.accepted = true;
            a.button = (r.buttons & question) ? question : dialogs::Ok;
            return a;
        });
    }
    ~ActivatingBoxes() { platform::dialogs::setProvider(previous); }
    ActivatingBoxes(const ActivatingBoxes &) = delete;
    ActivatingBoxes &operator=(const ActivatingBoxes &) = delete;
};

} // namespace testsupport
