/*
 * Changes the height of the selected texts, by a factor or to a fixed value. Both buttons read
 * their field through fieldValue and hand changeHeights a function from old height to new. The
 * dialog stays open after either one, so scaling by 2 twice takes a height of 3 to 12.
 */
#include "cadserver/window/D_propie.h"

#include "ui_D_propie.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace kelvast {

using drawing::TEntityRecord;
using platform::handlers::connectHandler;

namespace {

// The field's number when it reads as one within its range; an unreadable field changes nothing.
bool fieldValue(foundation::TRedit &field, double &value)
{
    bool ok = false;
    const double v = field.text().trimmed().toDouble(&ok);
    if (!ok || !(v >= field.minVal() && v <= field.maxVal()))
        return false;
    value = v;
    return true;
}

} // namespace

TDialogo_proprietaDimTesto::TDialogo_proprietaDimTesto(QWidget *owner, Tcadeng *engine)
    : QDialog(owner), ui(std::make_unique<Ui::TDialogo_proprietaDimTesto>()), m_engine(engine)
{
    ui->setupUi(this);
    drawing::TranslateForm(this);
    // Selection[0] holds the number of selected entities; their indexes follow from position 1.
    const int32_t n = engine->Selection.empty() ? 0 : engine->Selection[0];
    ui->n_entita->setText(QString::number(n));
    connectHandler(ui->scalatestobutt, &QPushButton::clicked, this, &TDialogo_proprietaDimTesto::scalatestobuttClick);
    connectHandler(ui->dimtestobutt, &QPushButton::clicked, this, &TDialogo_proprietaDimTesto::dimtestobuttClick);
    connectHandler(ui->CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

TDialogo_proprietaDimTesto::~TDialogo_proprietaDimTesto() = default;

void TDialogo_proprietaDimTesto::changeHeights(const std::function<double(double)> &height)
{
    Tcadeng &e = *m_engine;
    const int32_t n = e.Selection.empty() ? 0 : e.Selection[0];
    if (n <= 0 || !e.Entities)
        return;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = e.Selection[static_cast<size_t>(k)];
        const TEntityRecord *stored = e.Entities->RecordAt(i);
        // Other kinds of entity in the selection are passed over, so a mixed selection can be
        // scaled as it is.
        if (!stored || stored->type() != drawing::etText)
            continue;
        // The stored record is read-only here: the new height goes into a copy, which UpdateRecord
        // writes back at the same index.
        TEntityRecord r = *stored;
        r.setTextHeight(height(r.textHeight()));
        e.UpdateRecord(r, i);
    }
    // One redraw after the loop serves all the changed texts.
    e.Redraw(false);
}

void TDialogo_proprietaDimTesto::scalatestobuttClick()
{
    double factor = 1;
    if (!fieldValue(*ui->edit_scala_testo, factor))
        return;
    changeHeights([factor](double h) { return h * factor; });
}

void TDialogo_proprietaDimTesto::dimtestobuttClick()
{
    double value = 1;
    if (!fieldValue(*ui->edit_dimtesto, value))
        return;
    changeHeights([value](double) { return value; });
}

void ShowTextSizeDialog(QWidget *owner, Tcadeng *engine)
{
    TDialogo_proprietaDimTesto dialog(owner, engine);
    platform::dialogs::execDialog(dialog);
}

} // namespace kelvast
