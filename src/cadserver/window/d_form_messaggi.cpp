// The progress window.
#include "cadserver/window/d_form_messaggi.h"

#include "ui_d_form_messaggi.h"

#include "cadserver/engine/Cadeng.h"

#include <QCoreApplication>

#include <algorithm>

namespace kelvast {

TDialogoMessaggi::TDialogoMessaggi(QWidget *owner)
    : QDialog(owner, Qt::Tool), ui(std::make_unique<Ui::DialogoMessaggi>())
{
    ui->setupUi(this);
}

TDialogoMessaggi::~TDialogoMessaggi() = default;

void TDialogoMessaggi::SetPhase(const QString &text)
{
    ui->Fase->setText(text);
}

void TDialogoMessaggi::SetInformation(const QString &text)
{
    ui->Informazioni->setText(text);
}

void TDialogoMessaggi::SetRange(int32_t low, int32_t high)
{
    // An upper end below the lower one is raised to it, so (5, 3) gives 5..5 instead of an
    // inverted range. In a Qt progress bar the range 0..0 shows as a busy indicator.
    ui->Avanzamento->setRange(low, std::max(low, high));
}

void TDialogoMessaggi::SetPosition(int32_t value)
{
    // A Qt progress bar ignores a value outside its range, so the range has to be set before the
    // positions that belong to it.
    ui->Avanzamento->setValue(value);
}

QString TDialogoMessaggi::Phase() const
{
    return ui->Fase->text();
}

QString TDialogoMessaggi::Information() const
{
    return ui->Informazioni->text();
}

int32_t TDialogoMessaggi::Position() const
{
    return ui->Avanzamento->value();
}

int32_t TDialogoMessaggi::Maximum() const
{
    return ui->Avanzamento->maximum();
}

void TDialogoMessaggi::UpdateDisplay()
{
    // The user's input waits: the operation is changing the drawing under it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TProgressSink TDialogoMessaggi::Sink()
{
    // The callbacks hold a plain pointer to this window, so the sink must not be called after the
    // window is destroyed. Range calls pass through SetRange and get its correction.
    TProgressSink sink;
    sink.phase = [this](const QString &text) { SetPhase(text); };
    sink.info = [this](const QString &text) { SetInformation(text); };
    sink.range = [this](int32_t low, int32_t high) { SetRange(low, high); };
    sink.position = [this](int32_t value) { SetPosition(value); };
    sink.repaint = [this] { UpdateDisplay(); };
    return sink;
}

} // namespace kelvast
