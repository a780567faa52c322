/*
 * Scales the selected entities by the ratio between a typed length and one measured on the
 * drawing. MeasureBase must run first, as it stores the base point, direction and measured length
 * and fills the field. Run then shows the dialog, and BitBtn1Click turns the field's text into the
 * factor.
 */
#include "cadserver/window/D_Scala_selez.h"

#include "ui_D_Scala_selez.h"

#include "cadserver/window/LengthField.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace kelvast {

TDialogo_scala_selezione::TDialogo_scala_selezione(QWidget *owner, Tcadeng &engine)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_scala_selezione>()), m_engine(engine)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_scala_selezione::~TDialogo_scala_selezione() = default;

void TDialogo_scala_selezione::bindHandlers()
{
    platform::handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this,
                                       &TDialogo_scala_selezione::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    new TLengthExitCheck(ui->Edit_lung);
}

void TDialogo_scala_selezione::FormCreate()
{
    drawing::TranslateForm(this);
}

void TDialogo_scala_selezione::MeasureBase(const TRpoint &reference, const TRpoint &point, int n)
{
    // The first point has no segment yet, so nothing is stored.
    if (n < 2)
        return;
    m_direction = {point.x - reference.x, point.y - reference.y, point.z - reference.z};
    m_base = reference;
    m_measured = foundation::Distance3D(reference, point);
    ui->Edit_lung->setText(LengthText(m_measured * m_engine.DimScale, m_engine.DimDecimals));
}

void TDialogo_scala_selezione::Run()
{
    platform::dialogs::execDialog(*this);
    // The selection is emptied after cancelling too, so it must stay intact until the dialog
    // returns.
    m_engine.ClearSelection();
}

void TDialogo_scala_selezione::BitBtn1Click()
{
    double v = 0;
    // Both lengths must be above 1e-10 because they divide below. Measured 2 with DimScale 100
    // shows 200; typing 300 gives 300 / 200, a factor of 1.5.
    if (ReadLength(ui->Edit_lung->text(), v) && v > 1e-10 && m_measured > 1e-10 && m_measured * m_engine.DimScale > 1e-10) {
        const TRpoint u{m_direction.x / m_measured, m_direction.y / m_measured, m_direction.z / m_measured};
        // The field shows the length in dimension units: the factor takes them out again.
        const double factor = v / (m_measured * m_engine.DimScale);
        m_engine.DrawEntities(m_engine.Selection);
        m_engine.ScaleEntities(m_base, u, ui->Checkisotrop->isChecked(), m_engine.Selection, factor, factor, factor);
    }
    // Closes even when the length was refused, in which case nothing is scaled.
    accept();
}

} // namespace kelvast
