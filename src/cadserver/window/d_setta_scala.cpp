/*
 * Takes the length a user assigns to a measured segment and turns it into a scale factor for the
 * engine. MeasureBase stores the raw distance and opens the dialog with it converted to dimension
 * units; the OK handler compares the edited text with that same converted distance. The raster
 * flag given at construction decides what the factor is applied to.
 */
#include "cadserver/window/d_setta_scala.h"

#include "ui_d_setta_scala.h"

#include "cadserver/window/LengthField.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace kelvast {

TDialogo_setta_Scala::TDialogo_setta_Scala(QWidget *owner, Tcadeng &engine, uint8_t raster)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_setta_Scala>()), m_engine(engine), m_raster(raster)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_setta_Scala::~TDialogo_setta_Scala() = default;

void TDialogo_setta_Scala::bindHandlers()
{
    platform::handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, &TDialogo_setta_Scala::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    new TLengthExitCheck(ui->Edit_lung);
}

void TDialogo_setta_Scala::FormCreate()
{
    drawing::TranslateForm(this);
}

void TDialogo_setta_Scala::MeasureBase(const TRpoint &reference, const TRpoint &point, int n)
{
    if (n < 2)
        return;
    m_measured = foundation::Distance3D(reference, point);
    ui->Edit_lung->setText(LengthText(m_measured * m_engine.DimScale, m_engine.DimDecimals));
    platform::dialogs::execDialog(*this);
}

void TDialogo_setta_Scala::BitBtn1Click()
{
    double v = 0;
    // The field shows the length in dimension units: the factor takes them out again.
    const double measured = m_measured * m_engine.DimScale;
    if (ReadLength(ui->Edit_lung->text(), v) && v > 0 && measured > 0) {
        // With a distance of 2 and a DimScale of 100 the field shows 200; typing 400 gives a
        // factor of 2. Unreadable, zero or negative input, or a segment of no length, scales
        // nothing, yet the dialog still closes.
        const double factor = v / measured;
        if (m_raster)
            m_engine.ScaleRaster(factor);
        else
            m_engine.ZoomByFactor(factor);
    }
    accept();
}

} // namespace kelvast
