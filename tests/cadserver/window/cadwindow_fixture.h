// The CAD window as the window tests open it: hosted, 900 x 700, the active window, the command
// line prompting. Keys go to the widget that has the keyboard focus, as a user types them;
// clicks go to the drawing surface.
#pragma once

#include "cadserver/window/Fomcad.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace cadwindowtest {

class CadWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.reset(kelvast::TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        line = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PrintCommandPrompt();
        start = form->Engine().Entities->Count();
    }
    void TearDown() override { form.reset(); }

    // The widget that has the keyboard focus. With refocus (tests that open dialogs), a window
    // left without focus after a dialog is activated again, as the window manager gives it the
    // keyboard back; without, a missing focus fails the test.
    QWidget *focused() const
    {
        if (!QApplication::focusWidget() && refocus) {
            form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
            form->FocusCommandLine();
        }
        QWidget *w = QApplication::focusWidget();
        EXPECT_NE(w, nullptr);
        return w;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const { QTest::keyClick(focused(), key, modifiers); }
    void type(const QString &text) const
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
    }
    void typeLine(const QString &text) const
    {
        type(text);
        press(Qt::Key_Return);
    }
    // Clears what follows the prompt, then types the value and Enter.
    void replaceValue(const QString &text) const
    {
        const QString current = line->currentText();
        line->setEditText(current.left(current.indexOf(u':') + 1));
        typeLine(text);
    }
    // A left click on the drawing at that point.
    void click(double x, double y) const
    {
        const QPoint p = form->ViewToPixel(drawing::TRpoint{x, y, 0});
        QTest::mouseMove(form->Surface(), p);
        QTest::mouseClick(form->Surface(), Qt::LeftButton, Qt::NoModifier, p);
    }
    bool printed(const QString &text) const { return form->CommandHistory().contains(text); }
    QString shown() const { return line->currentText(); }

    bool refocus = true;
    std::unique_ptr<kelvast::TFormcad> form;
    QComboBox *line = nullptr;
    std::int32_t start = 0;
};

} // namespace cadwindowtest
