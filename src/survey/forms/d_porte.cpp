/*
 * Runs a serial port from a dialog: it opens and closes the port, sends typed commands, logs
 * events to Memo1 and gathers the decoded input in memo2, which is written to the capture file on
 * saving. bindHandlers routes both the widgets' signals and the port's events through run, so a
 * port error ends in a message box. RunPortDialog gives the call order: ApplySettings, then the
 * capture file, the modal run, and StoreSettings at the end. The handlers share the port object
 * m_comm, and the Open and Close buttons follow its Enabled state.
 */
#include "survey/forms/d_porte.h"

#include "ui_d_porte.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QCoreApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextCursor>

namespace survey {

namespace {
// Limits the characters taken into memo2, and so the size of the text that can be saved from it.
constexpr qsizetype ReceivedTextLimit = 10000000;
} // namespace

Tdialogo_porte::Tdialogo_porte(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::dialogo_porte>()), m_comm(std::make_unique<TComm>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

Tdialogo_porte::~Tdialogo_porte()
{
    // The port closes (its event thread joined) before the widgets its handlers write go.
    m_comm.reset();
}

void Tdialogo_porte::FormCreate()
{
    m_captureFile.clear();
    m_comm->SetReadBufSize(1048576);
    m_comm->SetMonitorEvents(AllCommEvents);
    m_comm->SetOptions(commOption(TCommOption::coParityCheck));
    m_comm->SetFlowControl(fcCTS);
    for (QPushButton *b : {ui->ButtonTransmit, ui->ButtonOpen, ui->ButtonClose, ui->ButtonReset, ui->butt_salva})
        b->setText(drawing::TranslateText(b->text()));
}

template <class F>
void Tdialogo_porte::run(F &&handler)
{
    try {
        handler();
    } catch (const ECommError &e) {
        // The failed call may have changed the port's state, so the buttons are set from it again.
        UpdateButtons();
        platform::dialogs::showError(this, QStringLiteral("Async32 error: ") + e.message());
    }
}

void Tdialogo_porte::bindHandlers()
{
    using platform::handlers::connectHandler;
    auto button = [this](QPushButton *b, void (Tdialogo_porte::*member)()) {
        // The member pointer is captured by value, as the arguments of this helper are gone when
        // the click comes.
        connectHandler(b, &QPushButton::clicked, this, [this, member] { run([&] { (this->*member)(); }); });
    };
    button(ui->ButtonOpen, &Tdialogo_porte::ButtonOpenClick);
    button(ui->ButtonClose, &Tdialogo_porte::ButtonCloseClick);
    button(ui->ButtonReset, &Tdialogo_porte::ButtonResetClick);
    button(ui->ButtonTransmit, &Tdialogo_porte::ButtonTransmitClick);
    button(ui->butt_salva, &Tdialogo_porte::butt_salvaClick);
    auto line = [this](QCheckBox *box, void (TComm::*set)(bool)) {
        // unique_ptr has no ->* operator, hence get().
        connectHandler(box, &QCheckBox::clicked, this, [this, set](bool on) { run([&] { (m_comm.get()->*set)(on); }); });
    };
    line(ui->CheckBoxRTS, &TComm::SetRTSState);
    line(ui->CheckBoxDTR, &TComm::SetDTRState);
    line(ui->CheckBoxBREAK, &TComm::SetBREAKState);
    line(ui->CheckBoxXON, &TComm::SetXONState);
    int which = 0;
    for (QComboBox *c : {ui->ComboBaudrate, ui->ComboDatabits, ui->ComboStopbits, ui->ComboParity}) {
        // Captured by value, which fixes the number for each list: 0 baud rate, 1 data bits, 2
        // stop bits, 3 parity, the order ComboChange indexes by.
        connectHandler(c, &QComboBox::activated, this, [this, which] { run([&] { ComboChange(which); }); });
        ++which;
    }

    // The port's events arrive from its own loop, outside any widget's handler.
    auto event = [this](auto &&body) {
        // run takes the port's own errors; guarded stands outside it for what run lets through.
        return [this, body](TCustomComm *) { platform::handlers::guarded(this, [&] { run(body); }); };
    };
    m_comm->OnBreak = event([this] { log(QStringLiteral("Break signal detected...")); });
    m_comm->OnRxFlag = event([this] { log(QStringLiteral("RxFlag signal detected...")); });
    m_comm->OnTxEmpty = event([this] { log(QStringLiteral("TxEmpty signal detected...")); });
    m_comm->OnCts = event([this] { modemLine("CTS: ", 1); });
    m_comm->OnDsr = event([this] {
        modemLine("DSR: ", 2);
        UpdateButtons();
    });
    m_comm->OnRing = event([this] { modemLine("RING: ", 3); });
    m_comm->OnRlsd = event([this] { modemLine("RLSD: ", 4); });
    m_comm->OnError = [this](TCustomComm *, std::uint32_t errors) {
        platform::handlers::guarded(this, [&] { run([&] { Comm1Error(errors); }); });
    };
    m_comm->OnRxChar = [this](TCustomComm *, int count) {
        platform::handlers::guarded(this, [&] { run([&] { BrevRxChar(count); }); });
    };
}

// The dialog opens in the middle of the screen.
void Tdialogo_porte::showEvent(QShowEvent *event)
{
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

void Tdialogo_porte::ApplySettings(bool configured, const foundation::TconfigStrumento &settings)
{
    // A stored index the list does not have, such as 12 in a list of 10, becomes -1, no choice.
    auto choose = [](QComboBox *c, int index) { c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1); };
    if (configured) {
        ui->EditDevName->setText(settings.deviceporta);
        choose(ui->ComboBaudrate, settings.idBaudrate);
        choose(ui->ComboDatabits, settings.idDatabits);
        choose(ui->ComboStopbits, settings.idstopbits);
        choose(ui->ComboParity, settings.idparity);
    } else {
        ui->EditDevName->setText(m_comm->DeviceName());
        ui->ComboBaudrate->setCurrentIndex(ui->ComboBaudrate->findText(QStringLiteral("cbr9600")));
        ui->ComboDatabits->setCurrentIndex(ui->ComboDatabits->findText(QStringLiteral("da8")));
        ui->ComboParity->setCurrentIndex(ui->ComboParity->findText(QStringLiteral("paNone")));
        ui->ComboStopbits->setCurrentIndex(ui->ComboStopbits->findText(QStringLiteral("sb10")));
    }
    // The port is closed here: a choice it cannot take is refused when it opens.
    if (ui->ComboBaudrate->currentIndex() >= 0)
        m_comm->SetBaudRate(static_cast<TBaudrate>(ui->ComboBaudrate->currentIndex()));
    // setCurrentIndex does not emit activated, so ComboChange has not run and the port must be
    // given the choices here; where none is chosen it keeps its own value.
    if (ui->ComboDatabits->currentIndex() >= 0)
        m_comm->SetDatabits(static_cast<TDatabits>(ui->ComboDatabits->currentIndex()));
    if (ui->ComboParity->currentIndex() >= 0)
        m_comm->SetParity(static_cast<TParity>(ui->ComboParity->currentIndex()));
    if (ui->ComboStopbits->currentIndex() >= 0)
        m_comm->SetStopbits(static_cast<TStopbits>(ui->ComboStopbits->currentIndex()));
    ui->memo2->appendPlainText(QString());
    UpdateButtons();
}

// A list without a choice is stored as -1, which ApplySettings takes back as no choice.
void Tdialogo_porte::StoreSettings(foundation::TconfigStrumento &settings) const
{
    settings.deviceporta = ui->EditDevName->text();
    settings.idBaudrate = ui->ComboBaudrate->currentIndex();
    settings.idDatabits = ui->ComboDatabits->currentIndex();
    settings.idstopbits = ui->ComboStopbits->currentIndex();
    settings.idparity = ui->ComboParity->currentIndex();
}

void Tdialogo_porte::UpdateButtons()
{
    ui->ButtonOpen->setEnabled(!m_comm->Enabled());
    ui->ButtonClose->setEnabled(m_comm->Enabled());
}

void Tdialogo_porte::log(const QString &line)
{
    ui->Memo1->appendPlainText(line);
}

void Tdialogo_porte::ButtonOpenClick()
{
    m_comm->SetDeviceName(ui->EditDevName->text());
    m_comm->Open();
    ui->CheckBoxRTS->setChecked(false); // the box only: the line is left as it is
    m_comm->SetDTRState(true);
    log(QStringLiteral("Device ready: ") + m_comm->DeviceName());
    UpdateButtons();
}

void Tdialogo_porte::ButtonCloseClick()
{
    m_comm->Close();
    log(QStringLiteral("Device closed: ") + m_comm->DeviceName());
    UpdateButtons();
}

void Tdialogo_porte::ButtonResetClick()
{
    ui->Memo1->clear();
    ui->memo2->clear();
    // The count goes back to 0 with the text, or the limit would still charge for what was
    // cleared; a new decoder drops whatever the old one held.
    m_receivedChars = 0;
    m_received = TTerminalText();
    ui->memo2->appendPlainText(QString());
}

void Tdialogo_porte::ButtonTransmitClick()
{
    QByteArray command = platform::encode1252(ui->EditTransmit->text());
    if (ui->CheckBoxAddLinefeed->isChecked())
        command.append("\r\n");
    // The count is in bytes and includes the line ending: AB with the box checked is 4.
    const int written = m_comm->Write(command.constData(), static_cast<int>(command.size()));
    if (written < 0)
        log(QStringLiteral("Error writing to: ") + m_comm->DeviceName());
    else
        log(QStringLiteral("Transmitting ") + QString::number(written) + QStringLiteral(" characters"));
}

// The list index is cast straight to the port's enum, so the lists must keep the enums' order. A
// setter that throws goes to run, and the choice is then not logged.
void Tdialogo_porte::ComboChange(int which)
{
    static const char *labels[] = {"Baudrate: ", "Databits: ", "StopBits: ", "Parity: "};
    QComboBox *combos[] = {ui->ComboBaudrate, ui->ComboDatabits, ui->ComboStopbits, ui->ComboParity};
    QComboBox *c = combos[which];
    const int index = c->currentIndex();
    switch (which) {
    case 0: m_comm->SetBaudRate(static_cast<TBaudrate>(index)); break;
    case 1: m_comm->SetDatabits(static_cast<TDatabits>(index)); break;
    case 2: m_comm->SetStopbits(static_cast<TStopbits>(index)); break;
    default: m_comm->SetParity(static_cast<TParity>(index)); break;
    }
    log(QString::fromLatin1(labels[which]) + c->currentText());
}

void Tdialogo_porte::modemLine(const char *label, int kind)
{
    log(QString::fromLatin1(label) + (m_comm->ModemState(kind) ? QStringLiteral("On") : QStringLiteral("Off")));
}

void Tdialogo_porte::Comm1Error(std::uint32_t errors)
{
    for (const QString &line : CommErrorLines(errors))
        log(line);
}

void Tdialogo_porte::BrevRxChar(int count)
{
    // An event handled after the port was closed has nothing to read.
    if (!m_comm->Enabled())
        return;
    log(QStringLiteral("RxChar signal detected..."));
    // Whatever is waiting is read, a buffer at a time, so nothing stays behind a full buffer.
    const bool done = DrainWaitingBytes(
        count, [this](char *buffer, int size) { return m_comm->Read(buffer, size); },
        [this](const QByteArray &bytes) {
            log(QStringLiteral("Reading ") + QString::number(bytes.size()) + QStringLiteral(" characters"));
            QString text = m_received.Decode(bytes);
            // With 9999990 characters taken and 25 arriving, 10 are kept. Later input is still
            // read and decoded, so the port is drained, but it adds nothing.
            if (m_receivedChars + text.size() > ReceivedTextLimit)
                text.truncate(ReceivedTextLimit - m_receivedChars);
            if (text.isEmpty())
                return;
            m_receivedChars += text.size();
            // Inserting at the end continues the last line, where appendPlainText would start a
            // new one and break a record split over two buffers. The separate cursor leaves the
            // user's selection alone.
            QTextCursor end(ui->memo2->document());
            end.movePosition(QTextCursor::End);
            end.insertText(text);
        });
    if (!done)
        log(QStringLiteral("Error reading incoming data..."));
}

void Tdialogo_porte::butt_salvaClick()
{
    // Closing comes first, so that no more input arrives while the text is saved; processEvents
    // lets pending events run before memo2 is read. If closing throws, run shows the error and
    // nothing is saved.
    ButtonCloseClick();
    QCoreApplication::processEvents();
    // Without a capture file the dialog just accepts. A failed write returns before accept, so the
    // received text stays in the open dialog for another try.
    if (!m_captureFile.isEmpty()) {
        QString error;
        if (!platform::writeTextLines(m_captureFile, platform::splitLines(ui->memo2->toPlainText()), &error)) {
            platform::dialogs::showError(this, error);
            return;
        }
    }
    accept();
}

void RunPortDialog(const QString &captureFile, bool configured, foundation::TconfigStrumento &settings, QWidget *owner)
{
    Tdialogo_porte dialog(owner);
    dialog.ApplySettings(configured, settings);
    dialog.SetCaptureFile(captureFile);
    platform::dialogs::execDialog(dialog);
    // Read from the widgets, which outlive the modal run because the dialog is a local object.
    dialog.StoreSettings(settings);
}

} // namespace survey
