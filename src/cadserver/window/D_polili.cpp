/*
 * Turns the points gathered in the engine's InputPoints into one group of drawing entities.
 * AddPolylinePoint stores a vertex and draws a provisional segment, SetRectangleCorners only fills
 * in four corners, and FinishPolyline deletes the provisional segments and builds the group from
 * the curve and closure checked on the panel. Points count from index 1, and m_pointCount says how
 * many are in use. The object must exist before the first provisional segment is drawn, since
 * FormCreate notes the last entity present and FinishPolyline erases what comes after it.
 */
#include "cadserver/window/D_polili.h"

#include "ui_D_polili.h"

#include "cadserver/engine/CadengBSpline.h"
#include "drawing/core/cad_librerie.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/handlers.h"

#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kelvast {

using drawing::TEntityRecord;

namespace {

// The checked item of a radio group whose buttons are named <group>_0, <group>_1, ...
int checkedItem(const QWidget *group)
{
    // The search stops at the first missing number, so the buttons must be numbered from 0 without
    // gaps. With none checked the answer is -1, which FinishPolyline's switch draws as a polygon.
    for (int i = 0;; ++i) {
        const auto *b = group->findChild<QRadioButton *>(group->objectName() + u'_' + QString::number(i));
        if (!b)
            return -1;
        if (b->isChecked())
            return i;
    }
}

void checkItem(QWidget *group, int index)
{
    if (auto *b = group->findChild<QRadioButton *>(group->objectName() + u'_' + QString::number(index)))
        b->setChecked(true);
}

} // namespace

TDialogo_polilinea::TDialogo_polilinea(QWidget *owner, Tcadeng &engine)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::Dialogo_polilinea>()),
      m_engine(engine)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defaulted here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TDialogo_polilinea::~TDialogo_polilinea() = default;

void TDialogo_polilinea::bindHandlers()
{
    platform::handlers::connectHandler(ui->edit_sudd, &QLineEdit::textChanged, this,
                                       &TDialogo_polilinea::edit_suddChange);
}

void TDialogo_polilinea::FormCreate()
{
    drawing::TranslateForm(this);
    m_subdivisions = 10;
    m_pointCount = 0;
    m_firstNewEntity = m_engine.Entities ? m_engine.Entities->LastIndex() : 0;
}

int TDialogo_polilinea::CurveKind() const
{
    return checkedItem(ui->Tipo_curva);
}

void TDialogo_polilinea::SetCurveKind(int kind)
{
    checkItem(ui->Tipo_curva, kind);
}

int TDialogo_polilinea::Closure() const
{
    return checkedItem(ui->Tipo_chiusura);
}

void TDialogo_polilinea::SetClosure(int closure)
{
    checkItem(ui->Tipo_chiusura, closure);
}

void TDialogo_polilinea::edit_suddChange(const QString &text)
{
    bool ok = false;
    // Text that is no integer, such as an emptied field, keeps the last number read. Zero and
    // negative numbers are stored as typed; AddArcFit raises them to 1 itself.
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        m_subdivisions = v;
}

void TDialogo_polilinea::Variabili1Click()
{
    show();
}

void TDialogo_polilinea::AddPolylinePoint(const TRpoint &, const TRpoint &point, int n)
{
    std::vector<TRpoint> &in = m_engine.InputPoints;
    // Vertices start at index 1, and a point past the end of the array is dropped rather than
    // growing it.
    if (n < 1 || n >= static_cast<int>(in.size()))
        return;
    in[static_cast<size_t>(n)] = point;
    // The first point has nothing to join, so m_pointCount stays 0 until the second one and
    // FinishPolyline then builds no group.
    if (n >= 2) {
        m_pointCount = n;
        addLine(in[static_cast<size_t>(n - 1)], in[static_cast<size_t>(n)]);
    }
}

void TDialogo_polilinea::SetRectangleCorners(const TRpoint &reference, const TRpoint &point, int n)
{
    if (n < 2)
        return;
    std::vector<TRpoint> &in = m_engine.InputPoints;
    // For reference (0,0) and point (4,3) the corners run (0,0), (4,0), (4,3), (0,3). InputPoints
    // must already hold at least five entries.
    m_pointCount = 4;
    in[1] = reference;
    in[2] = {point.x, reference.y, reference.z};
    in[3] = point;
    in[4] = {reference.x, point.y, reference.z};
}

void TDialogo_polilinea::addLine(const TRpoint &a, const TRpoint &b)
{
    TEntityRecord r;
    m_engine.AddLine(a, b, m_engine.CurrentLayer, true, r);
}

void TDialogo_polilinea::addPolygonLines(int count)
{
    const std::vector<TRpoint> &in = m_engine.InputPoints;
    for (int i = 1; i < count; ++i)
        addLine(in[static_cast<size_t>(i)], in[static_cast<size_t>(i + 1)]);
}

void TDialogo_polilinea::FinishPolyline()
{
    Tcadeng &e = m_engine;
    // The provisional segments become deleted slots, outside the undo levels.
    if (e.Entities) {
        for (int32_t i = m_firstNewEntity + 1; i <= e.Entities->LastIndex(); ++i) {
            const TEntityRecord *r = e.Entities->RecordAt(i);
            if (!r)
                continue;
            TEntityRecord gone = *r;
            // The copy is erased while it still has its own type and only then stored back as
            // deleted.
            e.EraseRecord(gone, i, false);
            gone.setType(drawing::etDeleted);
            e.PutRecord(gone, i);
        }
    }
    int count = m_pointCount;
    const int curve = CurveKind(), closure = Closure();
    // A rotated rectangle needs its side and its offset point.
    if (count < 2 || (curve == cvRotatedRectangle && count < 3))
        return;
    std::vector<TRpoint> &in = e.InputPoints;
    // Three points are closed by copying in[1] to in[4]: count becomes 4 and a polygon gets three
    // sides. Two points stay as they are, since closing them would only draw the same line back.
    if ((closure == clClosed || closure == clFilled) && count > 2 && count + 1 < static_cast<int>(in.size())) {
        in[static_cast<size_t>(count + 1)] = in[1];
        ++count;
    }
    const int32_t layer = e.CurrentLayer;
    if (closure == clFilled) {
        e.AddGroupHead(QStringLiteral("CAMPITURA"), 0, true, TGroupAttributes{}, layer);
        e.AddFillBegin(layer, true);
    } else {
        e.AddPolylineHead(layer, true, true);
    }
    switch (curve) {
    case cvBSpline:
        AddBSpline(count);
        break;
    case cvFittedSpline:
        e.AddFittedSpline(in, count, true, false, closure != clOpen, 0, QString(), layer, m_subdivisions, 0);
        break;
    case cvArcFit:
        AddArcFit(count);
        break;
    case cvRotatedRectangle: {
        std::array<TRpoint, 4> c;
        e.RotatedRectangleCorners(in[1], in[2], in[3], c);
        // The modulo joins the fourth corner to the first, so this outline is closed whatever the
        // closure setting.
        for (size_t i = 0; i < 4; ++i)
            addLine(c[i], c[(i + 1) % 4]);
        break;
    }
    default:
        addPolygonLines(count);
        break;
    }
    if (closure == clFilled)
        e.AddFillEnd(layer, true, 0, true, true);
    // Ends the group opened by either head above; a fill is ended before it, so that it lies
    // inside its group.
    e.AddGroupEnd(true);
}

void TDialogo_polilinea::AddBSpline(int count)
{
    if (count <= 2) {
        addPolygonLines(count);
        return;
    }
    const std::vector<TRpoint> &in = m_engine.InputPoints;
    // Takes entries 1 to count, including the closing point when FinishPolyline added one.
    const std::vector<TRpoint> controls(in.begin() + 1, in.begin() + 1 + count);
    const std::vector<TRpoint> curve = QuadraticBSplinePolyline(controls, m_subdivisions);
    for (size_t i = 1; i < curve.size(); ++i)
        addLine(curve[i - 1], curve[i]);
}

void TDialogo_polilinea::AddArcFit(int count)
{
    if (count <= 2) {
        addPolygonLines(count);
        return;
    }
    const std::vector<TRpoint> &in = m_engine.InputPoints;
    TRpoint p1 = in[1], p2 = in[2], p3 = in[3], centre{0, 0, 0};
    // Only the first three points shape the arc. The radius starts at -1, so a call that finds no
    // circle and leaves it alone leads to the polygon below, as does a NaN.
    double radius = -1, start = 0, sweep = 0;
    drawing::CircleThrough3Points(p1, p2, p3, centre, radius, start, sweep, Closure() == clOpen);
    // Three points on a line have no circle: their polygon stands for it.
    if (!(radius > 0)) {
        addPolygonLines(std::min(count, 3));
        return;
    }
    // With 10 subdivisions a sweep of 180 degrees is drawn in chords of 18 degrees. Each end is
    // computed from the start angle, so neighbouring chords meet exactly.
    const int n = std::max(1, m_subdivisions);
    const double step = sweep / n;
    auto at = [&](int a) {
        const double angle = start + a * step;
        return TRpoint{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z};
    };
    for (int a = 0; a < n; ++a)
        addLine(at(a), at(a + 1));
}

} // namespace kelvast
