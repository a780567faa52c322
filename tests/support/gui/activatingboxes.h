// Boxes that behave as real ones for the dialog seam: each becomes the active window (the field
// loses the focus to it) and gives the activation back when it closes. Messages are answered OK,
// questions with the answer given.
#pragma once

#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace testsupport {

struct ActivatingBoxes {
    QWidget box;
    QStringList texts; // every box's text, in order
    platform::dialogs::Provider previous;

    // `question`: platform::dialogs::Yes or platform::dialogs::No.
    explicit ActivatingBoxes(int question)
    {
        namespace dialogs = platform::dialogs;
        box.resize(120, 40);
        previous = dialogs::setProvider([this, question](const dialogs::Request &r) {
            texts << r.text;
            QWidget *was = QApplication::activeWindow();
            box.show();
            box.activateWindow();
            (void)QTest::qWaitForWindowActive(&box);
            box.hide();
            if (was) {
                was->activateWindow();
                (void)QTest::qWaitForWindowActive(was);
            }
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
