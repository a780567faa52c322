// "Gestione comunicazioni dati": the serial port of the instrument set, opened and watched,
// commands sent to the instrument and what it sends captured into a file for the recorder
// import.
#pragma once

#include "foundation/core/U_Stato_form.h"
#include "survey/core/Comm.h"
#include "survey/core/PortTerminal.h"

#include <QDialog>
#include <memory>

namespace Ui {
class dialogo_porte;
}

namespace survey {

class Tdialogo_porte : public QDialog
{
    Q_OBJECT

public:
    explicit Tdialogo_porte(QWidget *owner = nullptr);
    ~Tdialogo_porte() override;

    // The stored settings when `configured`, else the port's own and the first-use choices;
    // then the port takes the four list choices.
    void ApplySettings(bool configured, const foundation::TconfigStrumento &settings);
    // The device name and the four list indices as the dialog shows them.
    void StoreSettings(foundation::TconfigStrumento &settings) const;
    void SetCaptureFile(const QString &file) { m_captureFile = file; }

    TComm &Comm1() { return *m_comm; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void bindHandlers();
    void UpdateButtons();
    void log(const QString &line);
    // Runs a handler of the dialog: a port failure is shown as the port's error and the dialog
    // stays open; any other failure goes on to the program's handler.
    template <class F>
    void run(F &&handler);

    void ButtonOpenClick();
    void ButtonCloseClick();
    void ButtonResetClick();
    void ButtonTransmitClick();
    void ComboChange(int which);
    void BrevRxChar(int count);
    void Comm1Error(std::uint32_t errors);
    void modemLine(const char *label, int kind);
    void butt_salvaClick();

    std::unique_ptr<Ui::dialogo_porte> ui;
    std::unique_ptr<TComm> m_comm;
    TTerminalText m_received;
    qsizetype m_receivedChars = 0;
    QString m_captureFile;
};

// Runs the dialog on the capture file; the device name and the four list choices go back into
// `settings` whatever way the dialog is closed.
void RunPortDialog(const QString &captureFile, bool configured, foundation::TconfigStrumento &settings,
                   QWidget *owner = nullptr);

} // namespace survey
