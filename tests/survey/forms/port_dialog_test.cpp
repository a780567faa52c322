/*
 * Drives the serial port dialog through its widgets, found by object name, and checks what it
 * shows, logs, sends, stores and reports. The settings test runs the dialog through RunPortDialog,
 * so its script is queued before the call and the stored settings are checked after it. The other
 * two tests build the dialog themselves and hand its port a FakeSource before opening it. Bytes
 * then travel over a pseudo-terminal, while the test decides the line states, events and failures.
 */
#include "survey/forms/d_porte.h"

#include "platform/widgets/handlers.h"
#include "support/core/qtprinters.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "survey/comm_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace survey;
using testsupport::FakeSource;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// Splitting an empty log still gives one empty string, so last() can be called before anything is
// logged.
QStringList logLines(FormDriver &f)
{
    return f.find<QPlainTextEdit>("Memo1")->toPlainText().split('\n');
}

// The plain text of the widget has "\n" line ends even where CR LF arrived, so expectations here
// differ from those on the capture file's bytes.
QString received(FormDriver &f)
{
    return f.find<QPlainTextEdit>("memo2")->toPlainText();
}

} // namespace

// First use shows the port's own name and the usual settings, whatever is stored; the
// settings go back at every close, also by the close key.
TEST(Tdialogo_porte, SettingsComeFromTheStoreAndGoBackAtEveryClose)
{
    ScriptedDialogs dialogs;
    // Each value differs from what the dialog leaves behind on first use, so the checks after the
    // run can't pass on untouched settings.
    foundation::TconfigStrumento stored;
    stored.idBaudrate = 12;
    stored.idDatabits = 3;
    stored.idstopbits = 2;
    stored.idparity = 2;
    stored.deviceporta = "/dev/ttyUSB0";
    dialogs.expectForm("dialogo_porte", [](QDialog &d) {
        FormDriver f(&d);
        EXPECT_EQ(d.windowTitle(), "Gestione comunicazioni dati  di  N.R.P. s.r.l. ");
        EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(f.text("EditDevName"), "Com2");
        EXPECT_EQ(f.find<QComboBox>("ComboBaudrate")->currentText(), "cbr9600");
        EXPECT_EQ(f.find<QComboBox>("ComboDatabits")->currentText(), "da8");
        EXPECT_EQ(f.find<QComboBox>("ComboStopbits")->currentText(), "sb10");
        EXPECT_EQ(f.find<QComboBox>("ComboParity")->currentText(), "paNone");
        EXPECT_TRUE(f.find<QPushButton>("ButtonOpen")->isEnabled());
        EXPECT_FALSE(f.find<QPushButton>("ButtonClose")->isEnabled());
        // One choice off the defaults: the stored parity must go from 2 to 1, the index of paOdd,
        // which neither the old value nor paNone would give.
        f.chooseItem("ComboParity", "paOdd");
        EXPECT_EQ(logLines(f).last(), "Parity: paOdd");
        f.pressKey(Qt::Key_Escape); // the system's close key
    });
    RunPortDialog(QString(), false, stored);
    EXPECT_EQ(stored.deviceporta, "Com2");
    EXPECT_EQ(stored.idBaudrate, 6);
    EXPECT_EQ(stored.idDatabits, 4);
    EXPECT_EQ(stored.idstopbits, 0);
    EXPECT_EQ(stored.idparity, 1);

    // Parity is left as the first run stored it, so finding paOdd again below proves the round
    // trip; index 13 must show as cbr128000.
    stored.idBaudrate = 13;
    stored.deviceporta = "/dev/ttyUSB0";
    dialogs.expectForm("dialogo_porte", [](QDialog &d) {
        FormDriver f(&d);
        EXPECT_EQ(f.text("EditDevName"), "/dev/ttyUSB0");
        EXPECT_EQ(f.find<QComboBox>("ComboBaudrate")->currentText(), "cbr128000");
        EXPECT_EQ(f.find<QComboBox>("ComboParity")->currentText(), "paOdd");
        f.setText("EditDevName", "Com3");
        f.click("butt_salva"); // no capture file: nothing is saved
    });
    RunPortDialog(QString(), true, stored);
    EXPECT_EQ(stored.deviceporta, "Com3");
    EXPECT_EQ(stored.idBaudrate, 13);
    EXPECT_TRUE(dialogs.allUsed());
}

// A session on a pseudo-terminal: opened, a command sent, the instrument's answer received and
// saved to the capture file; modem-line and line-error events logged as they come.
TEST(Tdialogo_porte, CommandsGoOutAndWhatArrivesIsCaptured)
{
    testsupport::Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    QTemporaryDir dir;
    const QString capture = dir.filePath("RIL.$C$");
    Tdialogo_porte d;
    auto fake = std::make_unique<FakeSource>();
    // The port takes ownership of the source; this plain pointer keeps it reachable for the test
    // and is valid only while the port holds it.
    FakeSource *source = fake.get();
    d.Comm1().SetEventSource(std::move(fake));
    foundation::TconfigStrumento settings;
    d.ApplySettings(false, settings);
    d.SetCaptureFile(capture);
    d.show();
    FormDriver f(&d);
    // Must follow ApplySettings, which on first use fills in the port's own name.
    f.setText("EditDevName", pty.path);
    f.click("ButtonOpen");
    ASSERT_TRUE(d.Comm1().Enabled());
    EXPECT_EQ(logLines(f).last(), "Device ready: " + pty.path);
    EXPECT_FALSE(f.find<QCheckBox>("CheckBoxRTS")->isChecked());
    // Only DTR was set: the RTS box was cleared without touching the line.
    EXPECT_EQ(source->set, (std::vector<std::pair<int, bool>>{{TIOCM_DTR, true}}));
    EXPECT_FALSE(f.find<QPushButton>("ButtonOpen")->isEnabled());
    EXPECT_TRUE(f.find<QPushButton>("ButtonClose")->isEnabled());

    f.click("ButtonTransmit");
    // Seven letters plus the CR LF added by the ticked box make 9; with the box cleared, "GET/M"
    // goes out as its 5 bytes alone.
    EXPECT_EQ(pty.readMaster(9), QByteArray("COMMAND\r\n"));
    EXPECT_EQ(logLines(f).last(), "Transmitting 9 characters");
    f.tick("CheckBoxAddLinefeed", false);
    f.setText("EditTransmit", "GET/M");
    f.click("ButtonTransmit");
    EXPECT_EQ(pty.readMaster(5), QByteArray("GET/M"));

    // 33 bytes, one NUL and 17 more give the 51 in the log. The NUL is counted as read but reaches
    // neither the display nor the capture file. It is added as a char because a string literal
    // would end at it.
    const QByteArray answer = QByteArray("110001+00000101 21.002+12345678\r\n") + '\0' + QByteArray("110002+00000102\r\n");
    ASSERT_EQ(::write(pty.master, answer.constData(), answer.size()), answer.size());
    // The event is pushed once the whole answer is queued on the slave side; earlier, a read could
    // find fewer than 51 bytes.
    ASSERT_TRUE(pty.waitSlaveQueued(int(answer.size())));
    source->push(commEvent(TCommEventType::evRxChar));
    ASSERT_TRUE(testsupport::processUntil([&] { return received(f).contains("102"); }));
    EXPECT_EQ(received(f), "110001+00000101 21.002+12345678\n110002+00000102\n");
    EXPECT_TRUE(logLines(f).contains("RxChar signal detected..."));
    EXPECT_TRUE(logLines(f).contains("Reading 51 characters"));

    // CTS alone is up, so the same batch of events must log CTS as On and DSR as Off.
    source->lines = TIOCM_CTS;
    {
        std::lock_guard<std::mutex> lock(source->mutex);
        source->errors = CE_RXPARITY;
    }
    // Four events in one push are logged in the dialog's order, break first and error last, not in
    // the order written here. Waiting for the error line therefore means the other three are
    // present.
    source->push(commEvent(TCommEventType::evCts) | commEvent(TCommEventType::evDsr) | commEvent(TCommEventType::evError)
                 | commEvent(TCommEventType::evBreak));
    ASSERT_TRUE(testsupport::processUntil([&] { return logLines(f).last() == "The hardware detected a parity error."; }));
    const QStringList tail = logLines(f).mid(logLines(f).size() - 4);
    EXPECT_EQ(tail, (QStringList{"Break signal detected...", "CTS: On", "DSR: Off", "The hardware detected a parity error."}));

    // Saving also closes the port, with no click on ButtonClose, and accepts the dialog.
    f.click("butt_salva");
    EXPECT_FALSE(d.Comm1().Enabled());
    EXPECT_TRUE(logLines(f).contains("Device closed: " + pty.path));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(testsupport::readBytes(capture), QByteArray("110001+00000101 21.002+12345678\r\n110002+00000102\r\n"));
}

// A port failure is the port's error box and the dialog goes on; any other failure reaches the
// program's own handler instead of being swallowed.
TEST(Tdialogo_porte, PortFailuresAreShownOthersGoToTheProgramHandler)
{
    testsupport::Pty pty;
    ScriptedDialogs dialogs;
    Tdialogo_porte d;
    auto fake = std::make_unique<FakeSource>();
    FakeSource *source = fake.get();
    d.Comm1().SetEventSource(std::move(fake));
    foundation::TconfigStrumento settings;
    d.ApplySettings(false, settings);
    d.show();
    FormDriver f(&d);

    // The open fails with error 2, no such file, and ButtonOpen stays enabled so that another name
    // can be tried.
    f.setText("EditDevName", "/nonexistent/tty");
    dialogs.expectMessage();
    f.click("ButtonOpen");
    EXPECT_EQ(dialogs.messages().last(), "Async32 error: Error accessing specified device (Error: 2) ");
    EXPECT_TRUE(f.find<QPushButton>("ButtonOpen")->isEnabled());

    f.setText("EditDevName", pty.path);
    f.click("ButtonOpen");
    // Set after the port is open, because opening raises DTR and would already meet the failure.
    source->lineError = EIO;
    dialogs.expectMessage();
    f.tick("CheckBoxBREAK");
    EXPECT_TRUE(dialogs.messages().last().startsWith("Async32 error: ")) << dialogs.messages().last().toStdString();
    EXPECT_TRUE(dialogs.messages().last().endsWith(QString(" (Error: %1) ").arg(EIO)));

    QStringList reported;
    // The reporter writes to a local list by reference, so the previous one is put back before the
    // list goes out of scope.
    auto previous = platform::handlers::setReporter([&](QWidget *, const QString &m) { reported << m; });
    source->lineThrows = "line driver gone";
    // No message box is scripted for this click: the exception must reach the reporter, and the
    // count stays at 2, from the failed open and the break line.
    f.tick("CheckBoxDTR", false);
    platform::handlers::setReporter(std::move(previous));
    EXPECT_EQ(reported, QStringList{"line driver gone"});
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.allUsed());
}
