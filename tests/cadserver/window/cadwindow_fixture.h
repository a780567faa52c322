// The CAD window as the window tests open it: hosted, 900 x 700, the active window, the command
// line prompting. Keys go to the widget that has the keyboard focus, as a user types them.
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

    // After a dialog the window manager gives the window the keyboard back.
    QWidget *focused() const
    {
        if (!QApplication::focusWidget()) {
            form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
            form->FocusCommandLine();
        }
        return QApplication::focusWidget();
    }
    void press(Qt::Key key) { QTest::keyClick(focused(), key); }
    void type(const QString &text)
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
    }
    void typeLine(const QString &text)
    {
        type(text);
        press(Qt::Key_Return);
    }
    bool printed(const QString &text) const { return form->CommandHistory().contains(text); }
    QString shown() const { return line->currentText(); }

    std::unique_ptr<kelvast::TFormcad> form;
    QComboBox *line = nullptr;
    std::int32_t start = 0;
};

} // namespace cadwindowtest
