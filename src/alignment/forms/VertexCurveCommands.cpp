// The vertex editor's curve design: the circle and clothoid pages recomputing their edits, the
// design-standard and hyper-clothoid buttons, and the fits that replace vertices by a compound
// curve or by an arc on a chord.
#include "alignment/forms/FormVertici.h"

#include "ui_FormVertici.h"

#include "alignment/core/CurveDesign.h"
#include "alignment/forms/d_IperClotoide.h"
#include "alignment/forms/d_RaccordoPlan1.h"
#include "alignment/forms/d_RaccordoPlan2.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ETerravox.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QKeyEvent>
#include <cmath>
#include <functional>
#include <map>

namespace alignment {

using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {

QString translated(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

int roundInt(double v)
{
    return std::isfinite(v) ? static_cast<int>(std::nearbyint(v)) : 0;
}

// Runs an action on Enter in the edits of the pages; other keys pass on.
class TEnterKeys : public QObject
{
public:
    TEnterKeys(QWidget *form) : QObject(form), m_form(form) {}
    // Each widget has one action: binding it again replaces the earlier one. The map is keyed by
    // the object pointer, which is what the event filter receives as the watched object.
    void bind(QWidget *w, std::function<void()> action)
    {
        m_actions[w] = std::move(action);
        w->installEventFilter(this);
    }

protected:
    // Returning true consumes the key once the action has run, so the edit does not process Enter
    // as well. False lets the event continue to the widget, as happens for other events, other
    // keys and widgets that were not bound.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        const auto it = m_actions.find(watched);
        if (it == m_actions.end())
            return false;
        platform::handlers::guarded(m_form, it->second);
        return true;
    }

private:
    QWidget *m_form;
    std::map<QObject *, std::function<void()>> m_actions;
};

} // namespace

// Enter in an edit and a click on its button mostly lead to the same recomputation. The two
// exponent edits differ: their buttons open the clothoid design, while Enter in the entry one
// recomputes from the parameter.
void TFormVertici::bindCurveHandlers()
{
    // The form is the parent, so the filter lives as long as the widgets it watches.
    auto *keys = new TEnterKeys(this);
    for (QWidget *w : {static_cast<QWidget *>(ui->edit_raggio), static_cast<QWidget *>(ui->edit_velo),
                       static_cast<QWidget *>(ui->edit_pend_curva), static_cast<QWidget *>(ui->edit_allatg_curva)})
        keys->bind(w, [this] { edit_raggioKeyPress(); });
    keys->bind(ui->edit_LungTang, [this] { edit_LungTangKeyPress(); });
    keys->bind(ui->edit_scostSx, [this] { clothoidFromShift(true); });
    keys->bind(ui->edit_scostDx, [this] { clothoidFromShift(false); });
    keys->bind(ui->edit_paramSx, [this] { clothoidFromParameter(true); });
    keys->bind(ui->edit_EspclotoSx, [this] { clothoidFromParameter(true); });
    keys->bind(ui->lista_tipo_cloto, [this] { clothoidFromParameter(true); });
    keys->bind(ui->edit_paramDx, [this] { clothoidFromParameter(false); });
    keys->bind(ui->edit_lungSx, [this] { clothoidFromLength(true); });
    keys->bind(ui->edit_lungDx, [this] { clothoidFromLength(false); });
    using foundation::TRBTNedit;
    connectHandler(ui->edit_scostSx, &TRBTNedit::OnButtonClick, this, [this] { clothoidFromShift(true); });
    connectHandler(ui->edit_scostDx, &TRBTNedit::OnButtonClick, this, [this] { clothoidFromShift(false); });
    connectHandler(ui->edit_paramDx, &TRBTNedit::OnButtonClick, this, [this] { clothoidFromParameter(false); });
    connectHandler(ui->edit_lungSx, &TRBTNedit::OnButtonClick, this, [this] { clothoidFromLength(true); });
    connectHandler(ui->edit_lungDx, &TRBTNedit::OnButtonClick, this, [this] { clothoidFromLength(false); });
    connectHandler(ui->edit_EspclotoSx, &TRBTNedit::OnButtonClick, this, [this] { clothoidFromDesign(true); });
    connectHandler(ui->edit_EspclotoDx, &TRBTNedit::OnButtonClick, this, [this] { clothoidFromDesign(false); });
    connectHandler(ui->buttNomtativacerchi, &QToolButton::clicked, this, [this] { buttNomtativacerchiClick(); });
    connectHandler(ui->Butt_generaCurvaCircolare, &QToolButton::clicked, this, [this] { Butt_generaCurvaCircolareClick(); });
    connectHandler(ui->butt_ArcoDaCorda, &QToolButton::clicked, this, [this] { butt_ArcoDaCordaClick(); });
}

// --- circle page ------------------------------------------------------------------------------

double TFormVertici::currentDeflection() const
{
    // Uses the current vertex and its two neighbours: on row 4 the angle is the one between the
    // stretches 3-4 and 4-5. The sign gives the side of the turn, so callers that need a length
    // take the absolute value.
    const int r = currentRow();
    return DeflectionAngle(VertexPoint(r - 1), VertexPoint(r), VertexPoint(r + 1));
}

// The tangent length follows from T = R * tan(|delta| / 2), with delta in radians. With R = 100
// and a deflection of 60 degrees, T = 100 * tan(30°) = 57.7. The edit is filled before the
// confirmation runs.
void TFormVertici::edit_raggioKeyPress()
{
    ui->edit_LungTang->Setvalore(ui->edit_raggio->Getvalore() * std::tan(std::fabs(currentDeflection()) / 2.0));
    buttconfcerchiClick();
}

void TFormVertici::edit_LungTangKeyPress()
{
    const double delta = currentDeflection();
    // The radius is cleared first, so that on a straight line the edit shows 0 instead of a radius
    // that does not belong to the typed tangent length; the page is then not confirmed.
    ui->edit_raggio->Setvalore(0);
    // On a straight line no radius gives a tangent length.
    if (std::fabs(delta) < 1e-10)
        return;
    // Inverse of the formula used for the radius: T = 50 with a deflection of 60 degrees gives R =
    // 50 / 0.577 = 86.6. The guard above keeps the divisor away from zero.
    ui->edit_raggio->Setvalore(ui->edit_LungTang->Getvalore() / std::tan(std::fabs(delta / 2.0)));
    buttconfcerchiClick();
}

void TFormVertici::buttNomtativacerchiClick()
{
    const int r = currentRow();
    // The first and last vertices carry no curve, so the minimum radius, crossfall and speed are
    // skipped there and only the tangent length is refreshed.
    if (r != 1 && r != m_table.VertexCount()) {
        // The question is asked only when the radius is below the minimum, since && stops at the
        // first false operand. Answering No keeps the typed radius, and the crossfall is then
        // computed from it.
        if (ui->edit_raggio->Getvalore() < m_attributes.rMin &&
            dialogs::messageBox(this, translated("Raggio inferiore al minimo ammissibile, vuoi correggerlo ?"), QString(),
                                dialogs::Icon::Warning, dialogs::Yes | dialogs::No) == dialogs::Yes)
            ui->edit_raggio->Setvalore(m_attributes.rMin);
        int speed = 0;
        // The radius is read again here, so a correction accepted just above already counts. The
        // speed comes back through the last argument.
        const double crossfall = CurveCrossfall(roundInt(m_attributes.values.vMax), roundInt(m_attributes.values.vMin),
                                                m_attributes.category, ui->edit_raggio->Getvalore(), speed);
        ui->edit_pend_curva->Setvalore(crossfall);
        ui->edit_velo->Setvalore(speed);
    }
    // Recomputed after the possible correction, otherwise the tangent length would still belong to
    // the old radius when the page is confirmed.
    ui->edit_LungTang->Setvalore(ui->edit_raggio->Getvalore() * std::tan(std::fabs(currentDeflection()) / 2.0));
    buttconfcerchiClick();
}

// --- clothoid page ----------------------------------------------------------------------------

namespace {
// The four edits of one side of the curve, so that the same computation serves the entry and the
// exit clothoid. The radius is not among them because both sides share it.
struct TClothoidEdits {
    foundation::TRBTNedit *exponent, *parameter, *shift, *length;
};

TClothoidEdits clothoidEdits(Ui::FormVertici &ui, bool entry)
{
    if (entry)
        return {ui.edit_EspclotoSx, ui.edit_paramSx, ui.edit_scostSx, ui.edit_lungSx};
    return {ui.edit_EspclotoDx, ui.edit_paramDx, ui.edit_scostDx, ui.edit_lungDx};
}
} // namespace

// Works from the shift back to the parameter, then from the parameter to the length. The parameter
// is computed before any edit is written, which is why a raised error leaves the page untouched.
void TFormVertici::clothoidFromShift(bool entry)
{
    const TClothoidEdits e = clothoidEdits(*ui, entry);
    const double n = e.exponent->Getvalore(), R = ui->edit_raggio->Getvalore();
    // Raises when no parameter gives the shift: the edits keep what the user typed.
    const double A = ClothoidParameterFromShift(n, R, e.shift->Getvalore());
    e.parameter->Setvalore(A);
    e.length->Setvalore(ClothoidLengthAtRadius(n, A, R));
    conferma_pag_clotoClick();
}

void TFormVertici::clothoidFromParameter(bool entry)
{
    if (entry) {
        // The entry side has its own handler, which takes over completely; the code below serves
        // the exit side only.
        edit_paramSxButtonClick();
        return;
    }
    const TClothoidEdits e = clothoidEdits(*ui, entry);
    // An exponent below 1 is raised to 1 in the edit itself, so the value the user sees is the one
    // the shift and the length are computed with.
    if (e.exponent->Getvalore() < 1)
        e.exponent->Setvalore(1);
    const double n = e.exponent->Getvalore(), A = e.parameter->Getvalore(), R = ui->edit_raggio->Getvalore();
    e.shift->Setvalore(ClothoidShift(n, A, R));
    e.length->Setvalore(ClothoidLengthAtRadius(n, A, R));
    conferma_pag_clotoClick();
}

// The typed length stays as it is; the parameter is derived from it and from the radius, and the
// shift then follows from the parameter.
void TFormVertici::clothoidFromLength(bool entry)
{
    const TClothoidEdits e = clothoidEdits(*ui, entry);
    const double n = e.exponent->Getvalore(), R = ui->edit_raggio->Getvalore();
    const double A = ClothoidParameter(n, e.length->Getvalore(), R);
    e.parameter->Setvalore(A);
    e.shift->Setvalore(ClothoidShift(n, A, R));
    conferma_pag_clotoClick();
}

// Each refusal is raised as an error before any edit is written, so a cancelled or impossible
// design leaves the page unchanged.
void TFormVertici::clothoidFromDesign(bool entry)
{
    const int r = currentRow();
    // A clothoid needs a vertex with neighbours on both sides. With a row count of 5 only rows 2
    // and 3 pass; below 4 rows none does.
    if (r < 2 || r >= m_table.RowCount() - 1 || m_table.RowCount() < 4)
        throw foundation::ETerravox(translated("Raccordi non possibili nel vertice iniziale o finale"));
    const TVertexRecord v = m_table.GetVertexRow(r);
    // A radius under 1 counts as not defined, so 0.5 is refused just like 0.
    if (v.raggio < 1)
        throw foundation::ETerravox(translated("Definire prima il raggio di curvatura"));
    TClothoidDesign design;
    if (!BuildClothoidDesign(v, entry ? EClothoidSide::Entry : EClothoidSide::Exit, design))
        throw foundation::ETerravox(translated("Dati incoerenti per il  calcolo della clotoide"));
    if (!EditClothoidDesign(design, this))
        throw foundation::ETerravox(translated("Calcolo della clotoide non eseguito"));
    const TClothoidEdits e = clothoidEdits(*ui, entry);
    e.parameter->Setvalore(design.parameter);
    e.exponent->Setvalore(design.exponent);
    // The parameter and exponent must already be in the edits, because the recomputation takes its
    // input from there rather than from the design.
    clothoidFromParameter(entry);
}

// --- fits -------------------------------------------------------------------------------------

void TFormVertici::Butt_generaCurvaCircolareClick()
{
    // Axes of kind 1 pass without any action here; for the others the warning is followed by a
    // return to the tangents option.
    if (m_axis.kind == 1)
        return;
    dialogs::showWarning(this, translated("Opzioni disponibili solo per gli assi stradali"));
    ui->Butt_Tangenti->setChecked(true);
}

void TFormVertici::butt_ArcoDaCordaClick()
{
    Butt_generaCurvaCircolareClick();
}

// Replaces the last two of three consecutive vertices, ending at the current row, with the
// vertices of a compound curve. The first two points give the starting tangent, and the third
// gives the default side and deviation offered in the design dialog.
void TFormVertici::FitCurveOnTangents()
{
    const int a = currentRow();
    if (a < 3) {
        dialogs::showWarning(this, translated("E necessario definire almeno tre vertici da usare come tangente iniziale e orientamento"));
        return;
    }
    TRpoint A = VertexPoint(a - 2), B = VertexPoint(a - 1);
    const TRpoint C = VertexPoint(a);
    // The sign and the size are kept apart: a deflection of -0.3 gives -0.6 when doubled, hence
    // direction -1 and deviation 0.6. A deflection of zero counts as direction 1.
    const double doubled = 2.0 * DeflectionAngle(A, B, C);
    int direction = doubled >= 0 ? 1 : -1;
    double deviation = std::fabs(doubled), radius = 50.0;
    std::vector<TCurveSegment> segments;
    // Radius, deviation and direction are starting values only. What is used afterwards is the
    // list of segments and the direction left by the dialog.
    if (!DesignCompoundCurve(m_attributes.category, radius, deviation, segments, direction, this))
        return;
    // The curve is built in plan, so the elevations of the two tangent points are dropped.
    A.z = B.z = 0.0;
    std::vector<double> angles, radii;
    for (const TCurveSegment &s : segments) {
        angles.push_back(s.angle);
        radii.push_back(s.radius);
    }
    std::vector<TRpoint> points;
    if (!CompoundCurveVertices(static_cast<int>(segments.size()), 1.0, direction, angles, radii, A, B, points))
        return;
    // Every new vertex is settled before the grid changes, so a failure leaves it as it was.
    const std::vector<TNewVertex> rows = CompoundCurveRows(segments, points, m_attributes);
    // The copy is taken before the first deletion, so that a refused insertion can bring back the
    // deleted rows and discard those already inserted.
    const TVertexTable before = m_table;
    // The higher row goes first, because deleting it does not renumber the lower one. With a = 5,
    // rows 5 and 4 are removed and the new vertices follow row 3, as rows 4, 5 and so on.
    DeleteVertexRow(a);
    DeleteVertexRow(a - 1);
    int after = a - 2;
    for (const TNewVertex &v : rows) {
        if (!InsertVertexAfter(after, v.name, v.radius, v.speed, v.curveCrossfall, v.straightCrossfall, v.halfWidth,
                               v.widening, v.type)) {
            m_table = before;
            refreshGrid();
            return;
        }
        ++after;
    }
    if (isVisible())
        ui->gridVert->setFocus();
    ridis_buttClick();
}

// The chord runs from the row before the current one to the current row, and one vertex carrying
// the arc is inserted between them.
void TFormVertici::FitArcOnChord()
{
    const int a = currentRow();
    if (a < 2) {
        dialogs::showWarning(this, translated("E necessario definire almeno due vertici da usare come corda"));
        return;
    }
    double radius = 50.0;
    int direction = 1;
    if (!AskChordArc(radius, direction, this))
        return;
    // Both ends are read before the insertion shifts the rows. With a = 4 the chord is 3-4; the
    // new vertex takes row 4 and the old end moves to row 5, which is why a + 1 is renamed below.
    const TRpoint S = VertexPoint(a - 1), E = VertexPoint(a);
    TRpoint middle, vertex;
    if (!ChordArcPoints(direction, radius, S, E, middle, vertex))
        throw foundation::ETerravox(translated("Errore nella definizione della Corda"));
    const TNewVertex v = ChordArcRow(vertex, radius, m_attributes);
    // A refused insertion leaves before the end of the chord is renamed.
    if (!InsertVertexAfter(a - 1, v.name, v.radius, v.speed, v.curveCrossfall, v.straightCrossfall, v.halfWidth, v.widening,
                           v.type))
        return;
    // The end of the chord becomes a literal point with the elevation its source point has.
    SetVertexName(a + 1, FormatLiteralPoint(E.x, E.y, E.z));
    refreshGrid();
    if (isVisible())
        ui->gridVert->setFocus();
    ridis_buttClick();
}

} // namespace alignment
