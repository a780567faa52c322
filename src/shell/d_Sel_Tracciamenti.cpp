// The drawings list.
#include "shell/d_Sel_Tracciamenti.h"

#include "ui_d_Sel_Tracciamenti.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/widgets/handlers.h"

#include <QApplication>

namespace shell {

// Runs a drawing callback over a checkable list, either from the dialog's button or unattended,
// when the dialog shows itself without its panel and hides again afterwards. Entry 0 is special:
// its tick is mirrored in this flag and in the foundation project option, while the other entries
// are only read by the callback.
bool BackgroundPlanOn = false;

void SetBackgroundPlanOn(bool on)
{
    BackgroundPlanOn = on;
    foundation::SetProjectDrawingOption(on);
}

TDialogoTraccDisegni::TDialogoTraccDisegni(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoTraccDisegni>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoTraccDisegni::~TDialogoTraccDisegni() = default;

void TDialogoTraccDisegni::bindHandlers()
{
    namespace handlers = platform::handlers;
    handlers::connectHandler(ui->BitBtnEsegui, &QPushButton::clicked, this, &TDialogoTraccDisegni::RunDrawing);
    handlers::connectHandler(ui->BitBtnEsci, &QPushButton::clicked, this, [this] { reject(); });
    // itemChanged also fires when code sets a check state, so ticks set by callers update the flag
    // too.
    handlers::connectHandler(ui->Flags_scelte, &QListWidget::itemChanged, this,
                             [this](QListWidgetItem *) { Flags_scelteClickCheck(); });
}

void TDialogoTraccDisegni::FormCreate()
{
    drawing::TranslateForm(this);
}

QListWidget *TDialogoTraccDisegni::Choices() const
{
    return ui->Flags_scelte;
}

void TDialogoTraccDisegni::Flags_scelteClickCheck()
{
    SetBackgroundPlanOn(ui->Flags_scelte->item(0)->checkState() == Qt::Checked);
}

void TDialogoTraccDisegni::RunDrawing()
{
    if (!m_callback)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_callback(ui->Flags_scelte);
    } catch (...) {
        // Override cursors stack, so the one set above must be popped on this path as well before
        // the exception goes on.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TDialogoTraccDisegni::ClearChoices()
{
    // Starts at 1 so that clearing the choices leaves the background plan setting as it is.
    for (int i = 1; i < ui->Flags_scelte->count(); ++i)
        ui->Flags_scelte->item(i)->setCheckState(Qt::Unchecked);
}

void TDialogoTraccDisegni::DrawUnattended()
{
    ui->Panel1->hide();
    ui->Flags_scelte->setEnabled(false);
    show();
    // Lets the dialog paint before the drawing occupies the thread, while holding back clicks and
    // keys.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    struct Restore {
        TDialogoTraccDisegni *d;
        Ui::DialogoTraccDisegni *ui;
        // Runs even if the callback throws, so the next interactive use finds the panel and list
        // usable.
        ~Restore()
        {
            d->hide();
            ui->Panel1->show();
            ui->Flags_scelte->setEnabled(true);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } restore{this, ui.get()};
    RunDrawing();
}

} // namespace shell
