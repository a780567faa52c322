/*
 * Measures lengths, areas and angles from picked points or from selected entities, and delivers
 * the result as a number or a formula. Picked points collect in m_points from index 1; the formula
 * methods turn points or records into text and leave the unscaled value in m_value. The Finish
 * methods then build ResultText and hand it to SendResult. Because the formula methods share
 * m_value, a caller must use it before running the next one. SendResult deletes the dialog, so it
 * has to be the last thing a method does.
 */
#include "cadserver/window/D_lung.h"

#include "cadserver/window/cad_metafile.h"

#include "ui_D_lung.h"

#include "cadserver/window/Fomcad.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/CurveObj.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_librerie.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace kelvast {

using drawing::TEntityRecord;
using drawing::TranslateText;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The sign change of a whole formula: every sign after the first character swaps, then a
// leading minus goes, or one is put in front.
void flipSigns(QString &formula)
{
    // The first character is left to the step after the loop, so a leading minus is not swapped
    // and then treated again. "3*2-1*4" becomes "-3*2+1*4", and "-3*2-1*4" becomes "3*2+1*4".
    for (qsizetype i = 1; i < formula.size(); ++i) {
        if (formula[i] == u'+')
            formula[i] = u'-';
        else if (formula[i] == u'-')
            formula[i] = u'+';
    }
    if (formula.startsWith(u'-'))
        formula.remove(0, 1);
    else
        formula.prepend(u'-');
}

// '+' and '-' hidden as 'p' and 'm' so that a sign change of the whole leaves them alone.
QString protectSigns(QString f)
{
    // PolylineArea uses this for arc terms such as "r*r*(t/2-sin(t/2)*cos(t/2))", where the minus
    // inside the brackets must survive flipSigns. It can be undone because those formulas contain
    // no letter p or m of their own.
    for (QChar &c : f) {
        if (c == u'+')
            c = u'p';
        else if (c == u'-')
            c = u'm';
    }
    return f;
}

void unprotectSigns(QString &f)
{
    // Turns every p and m into a sign, so the text must hold no other use of these letters. It has
    // to run after flipSigns.
    for (QChar &c : f) {
        if (c == u'p')
            c = u'+';
        else if (c == u'm')
            c = u'-';
    }
}

// The point is taken by value: callers hand over one of the list's own points, which growing the
// list would move.
void putPoint(std::vector<TRpoint> &points, int i, const TRpoint p)
{
    // Leaves at least one slot past i, so a closing point can follow. Storing at 4 in a list of 5
    // grows it to 10. Slots that are skipped hold default points, and i must not be negative.
    if (static_cast<int>(points.size()) <= i + 1)
        points.resize(static_cast<size_t>(i) * 2 + 2);
    points[static_cast<size_t>(i)] = p;
}

} // namespace

// Terms get two decimals more than the value, so that a formula worked out by hand stays close to
// the value shown beside it.
TDialogo_misura::TDialogo_misura(QWidget *owner, QComboBox *commandLine, bool formula, bool highlight, Tcadeng *engine,
                                 platform::winmsg::THandle receiver, const QString &label, double resultScale, int decimals)
    : QDialog(owner), ResultScale(resultScale), Receiver(receiver), FormulaOn(formula ? 1 : 0),
      Highlight(highlight ? 1 : 0), ui(std::make_unique<Ui::Dialogo_misura>()), m_engine(engine), m_commandLine(commandLine),
      m_decimals(decimals), m_termDecimals(decimals + 2)
{
    ui->setupUi(this);
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::reject);
    drawing::TranslateForm(this);
    ui->Label1->setText(label + QStringLiteral(" = "));
    setWindowTitle(TranslateText(QStringLiteral("Dialogo")) + QStringLiteral(" : ") + label);
    // Taken before measuring adds its own lines and polygons to the drawing.
    if (m_engine && m_engine->Entities)
        m_firstNewEntity = m_engine->Entities->LastIndex();
}

TDialogo_misura::~TDialogo_misura() = default;

QString TDialogo_misura::Label() const
{
    return ui->Label1->text();
}

// The scale is applied here and not in m_value, which stays in drawing units. Changing ResultScale
// therefore changes the text of a value already measured.
QString TDialogo_misura::ValueText() const
{
    return foundation::FormatFixed(m_decimals, m_value * ResultScale);
}

// Applies no scale; callers multiply the term beforehand.
QString TDialogo_misura::TermText(double v) const
{
    return foundation::FormatFixed(m_termDecimals, v);
}

// Keeps at least 4 decimals, since a rounded angle is multiplied by the radius: with 1 decimal for
// values, terms have 3 and angles 4.
QString TDialogo_misura::AngleText(double radians) const
{
    return foundation::FormatFixed(m_termDecimals <= 4 ? 4 : m_termDecimals, radians);
}

void TDialogo_misura::StorePoint(int n, const TRpoint &p)
{
    putPoint(m_points, n, p);
    // The engine's buffer keeps the points it has room for; the measure keeps them all.
    if (m_engine && n >= 0 && n < static_cast<int>(m_engine->InputPoints.size()))
        m_engine->InputPoints[static_cast<size_t>(n)] = p;
}

// Points are numbered from 1. The count is recorded from the second point on, so a single pick
// leaves nothing for the Finish methods to measure. With an open drawing, each further point also
// adds a real line from the previous one on the current layer.
void TDialogo_misura::AddMeasurePoint(const TRpoint &, const TRpoint &point, int n)
{
    if (n < 1)
        return;
    StorePoint(n, point);
    if (n >= 2) {
        m_pointCount = n;
        if (m_engine && m_engine->DrawingOpen) {
            TEntityRecord r;
            m_engine->AddLine(m_points[static_cast<size_t>(n - 1)], m_points[static_cast<size_t>(n)], m_engine->CurrentLayer, false, r);
        }
    }
}

void TDialogo_misura::CopyWindowMetafile(const TRpoint &reference, const TRpoint &point, int n)
{
    // Acts on the second corner alone; the first only fixes the reference.
    if (n != 2 || !m_engine)
        return;
    // The smaller screen side limits the picture, with 1024 by 768 assumed when there is no
    // screen.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    int width = 0, height = 0;
    if (!ClipboardCopySize(point.x - reference.x, point.y - reference.y, std::min(screen.width(), screen.height()), width, height))
        return;
    const TCad_metafile metafile(*m_engine, width, height, MonochromeCopy != 0, reference, point);
    PutMetafileOnClipboard(metafile);
    m_engine->EmptySelection();
    // The client learns that a picture waits on the clipboard.
    ResultText += QStringLiteral("{COPIA=METAFILE}");
}

// --- formulas ---------------------------------------------------------------------------------

bool TDialogo_misura::ChainLengthFormula(const std::vector<TRpoint> &points, int n, QString &formula)
{
    // Uses points[1] to points[n]. For (0,0), (3,0), (3,4) the terms are 3 and 4, and m_value is
    // 7.
    formula.clear();
    if (n < 2)
        return false;
    double sum = 0;
    for (int i = 1; i < n; ++i) {
        const double d = foundation::Distance3D(points[static_cast<size_t>(i)], points[static_cast<size_t>(i + 1)]);
        sum += d;
        // Joints between lines that meet have no length and would add empty "+0" terms, so they
        // are left out of the text; the sum still includes them.
        if (d > 1e-6) {
            if (!formula.isEmpty())
                formula += u'+';
            formula += TermText(d * ResultScale);
        }
    }
    // The terms carry ResultScale but the value does not, as ValueText applies it later.
    m_value = sum;
    return true;
}

// Adds the trapezoids between each side and a base line. The square (0,0), (2,0), (2,2), (0,2) has
// one side that counts: dx -2 and h 4 give -4, written as "-2*2". Without keepSign that turns into
// "2*2" and 4. The points come by value because a closing point is added to them.
bool TDialogo_misura::PolygonAreaFormula(std::vector<TRpoint> points, int n, bool keepSign, QString &formula)
{
    formula.clear();
    if (n < 3)
        return false;
    // Repeats the first point after the last, so the loop below also covers the closing side.
    putPoint(points, n + 1, points[1]);
    // With the lowest y as base no height is negative, and the sign of a trapezoid comes from the
    // direction of its side alone.
    double base = 1e300;
    for (int i = 1; i <= n + 1; ++i)
        base = std::min(base, points[static_cast<size_t>(i)].y);
    // ResultScale is an area scale here. Its root goes on both factors of a term: with 10000,
    // width and height are each multiplied by 100 and the product by 10000.
    const double root = std::sqrt(ResultScale);
    double sum = 0;
    formula.reserve(n * 24);
    for (int i = 1; i <= n; ++i) {
        const TRpoint &p = points[static_cast<size_t>(i)], &q = points[static_cast<size_t>(i + 1)];
        const double dx = q.x - p.x, h = q.y + p.y - 2 * base;
        const double a = dx * h * 0.5;
        sum += a;
        if (std::fabs(a) > 1e-6) {
            const QString term = TermText(std::fabs(dx) * root) + u'*' + TermText(std::fabs(h) * 0.5 * root);
            if (a >= 0) {
                if (!formula.isEmpty())
                    formula += u'+';
            } else {
                formula += u'-';
            }
            formula += term;
        }
    }
    // Drawing direction does not matter to the user, so the result is made positive. PolylineArea
    // asks to keep the sign, as it needs the direction to place its arcs.
    if (!keepSign && sum < 0) {
        flipSigns(formula);
        sum = -sum;
    }
    m_value = sum;
    return true;
}

// Gives the area between an arc and its chord, or that of the full disc for a circle. False means
// no shape or an area under 1e-6; m_value may then hold a leftover and must not be used.
bool TDialogo_misura::ArcAreaFormula(const TEntityRecord &record, QString &formula)
{
    formula.clear();
    if (record.type() != drawing::etShape)
        return false;
    const double r = record.radius();
    const QString rText = TermText(r * std::sqrt(ResultScale));
    // Tested before the arc flag, so a record with both flags is measured as a full circle.
    if (record.flags() & drawing::kShapeCircle) {
        m_value = r * r * kPi;
        if (m_value < 1e-6)
            return false;
        const QString pi = foundation::FormatFixed(m_termDecimals <= 4 ? 4 : m_decimals, kPi);
        formula = pi + u'*' + rText + u'*' + rText;
        return true;
    }
    if (record.flags() & drawing::kShapeArc) {
        const double theta = record.usedSweep();
        // Sector minus triangle. For radius 2 and a half turn, the sine-cosine part vanishes and
        // the result is pi/2 * 4, about 6.28.
        m_value = (theta / 2 - std::sin(theta / 2) * std::cos(theta / 2)) * r * r;
        if (m_value < 1e-6)
            return false;
        const QString t = AngleText(theta);
        formula = rText + u'*' + rText + QStringLiteral("*(") + t + QStringLiteral("/2-sin(") + t + QStringLiteral("/2)*cos(") + t +
                  QStringLiteral("/2))");
        return true;
    }
    // A shape that is neither circle nor arc succeeds with value 0 and an empty formula, which the
    // entity methods test for.
    m_value = 0;
    return true;
}

// Radius times angle: radius 2 and 1.5 radians give 3. The scale goes on the radius alone, so that
// the product is scaled once. Return values follow ArcAreaFormula.
bool TDialogo_misura::ArcLengthFormula(const TEntityRecord &record, QString &formula)
{
    formula.clear();
    if (record.type() != drawing::etShape)
        return false;
    const double r = record.radius();
    const QString rText = TermText(r * ResultScale);
    if (record.flags() & drawing::kShapeCircle) {
        m_value = 2 * kPi * r;
        if (m_value < 1e-6)
            return false;
        formula = AngleText(2 * kPi) + u'*' + rText;
        return true;
    }
    if (record.flags() & drawing::kShapeArc) {
        const double theta = record.usedSweep();
        m_value = r * theta;
        if (m_value < 1e-6)
            return false;
        formula = AngleText(theta) + u'*' + rText;
        return true;
    }
    m_value = 0;
    return true;
}

// --- end actions ------------------------------------------------------------------------------

void TDialogo_misura::FinishLength()
{
    // Cleared first, so that leaving early does not show an old result. An early return skips
    // SendResult, and the dialog then stays alive.
    ResultText.clear();
    QString formula;
    if (!ChainLengthFormula(m_points, m_pointCount, formula))
        return;
    // Later commands get the length in drawing units, without ResultScale.
    if (m_engine)
        m_engine->CommandOffset = m_value;
    ResultText = FormulaOn ? QStringLiteral("(") + formula + QStringLiteral(")") : ValueText();
    SendResult();
}

void TDialogo_misura::FinishArea()
{
    ResultText.clear();
    QString formula;
    if (!PolygonAreaFormula(m_points, m_pointCount, false, formula))
        return;
    ResultText = ValueText();
    if (Highlight) {
        // Slot 0 is copied although unused, which keeps the points numbered from 1. The first
        // point is then repeated to close the outline.
        std::vector<TRpoint> outline(m_points.begin(), m_points.begin() + m_pointCount + 1);
        putPoint(outline, m_pointCount + 1, m_points[1]);
        AddHighlightPolygon(outline, m_pointCount + 1);
    }
    if (FormulaOn)
        ResultText = QStringLiteral("(") + formula + QStringLiteral(")");
    SendResult();
}

// Builds a temporary record from points 1 to 3, so that picked arcs go through the same formulas
// as drawn entities. Nothing is added to the drawing. The centre goes into P4, where PolylineArea
// also reads it.
bool TDialogo_misura::ThreePointRecord(bool circle, TEntityRecord &record) const
{
    if (m_pointCount < 3)
        return false;
    record = TEntityRecord{};
    record.setType(drawing::etShape);
    record.setLayer(0);
    record.setFill(0);
    TRpoint p1 = m_points[1], p2 = m_points[2], p3 = m_points[3];
    record.setP1(p1);
    record.setP2(p2);
    record.setP3(p3);
    record.setFlags(circle ? drawing::kShapeCircle : drawing::kShapeArc);
    TRpoint centre{0, 0, 0};
    double radius = 0, start = 0, sweep = 0;
    drawing::CircleThrough3Points(p1, p2, p3, centre, radius, start, sweep, !circle);
    record.setP4(centre);
    record.setRadius(radius);
    record.setStartAngle(start);
    record.setSweep(sweep);
    return true;
}

// Continues the list after index count and moves count to the new last point, so calls can follow
// one another. The engine must be present.
void TDialogo_misura::AppendArcPoints(const TEntityRecord &record, bool forward, std::vector<TRpoint> &points, int &count) const
{
    const double sweep = (record.flags() & drawing::kShapeCircle) ? 2 * kPi : record.usedSweep();
    // Room for about one point per degree plus a margin: a quarter turn asks for 98. The list is
    // enlarged before the engine writes into it.
    const int need = static_cast<int>(std::fabs(sweep) * 180 / kPi) + 8;
    if (static_cast<int>(points.size()) < count + need + 2)
        points.resize(static_cast<size_t>(count + need) * 2 + 2);
    int32_t c = count;
    m_engine->ArcToPoints(record, points, forward, c);
    count = c;
}

// Common end of the four arc and circle measures: area chooses between the two formulas, and
// circle decides how the three points are read.
void TDialogo_misura::FinishArcMeasure(bool area, bool circle)
{
    ResultText.clear();
    TEntityRecord record;
    if (!ThreePointRecord(circle, record))
        return;
    QString formula;
    if (!(area ? ArcAreaFormula(record, formula) : ArcLengthFormula(record, formula)))
        return;
    ResultText = FormulaOn ? QStringLiteral("(") + formula + QStringLiteral(")") : ValueText();
    if (area && Highlight && m_engine) {
        std::vector<TRpoint> outline(2);
        int count = 0;
        AppendArcPoints(record, true, outline, count);
        if (count > 0) {
            // Repeating the first point closes the outline; for an arc this last side is the
            // chord.
            putPoint(outline, count + 1, outline[1]);
            AddHighlightPolygon(outline, count + 1);
        }
    }
    SendResult();
}

void TDialogo_misura::FinishCircleArea()
{
    FinishArcMeasure(true, true);
}

void TDialogo_misura::FinishSegmentArea()
{
    FinishArcMeasure(true, false);
}

void TDialogo_misura::FinishArcLength()
{
    FinishArcMeasure(false, false);
}

void TDialogo_misura::FinishCircumference()
{
    FinishArcMeasure(false, true);
}

void TDialogo_misura::FinishAngle()
{
    if (m_pointCount < 3)
        return;
    TEntityRecord first, second;
    // Point 1 is the vertex, and the two legs run from it to points 2 and 3.
    first.setType(drawing::etLine);
    first.setP1(m_points[1]);
    first.setP2(m_points[2]);
    second.setType(drawing::etLine);
    second.setP1(m_points[1]);
    second.setP2(m_points[3]);
    // Brought into the range from 0 up to a full turn: -pi/2 becomes 3*pi/2.
    double angle = drawing::AngleBetweenLineRecords(first, second);
    if (angle < 0)
        angle += 2 * kPi;
    if (m_engine)
        m_engine->CommandAngle = angle;
    // Kept in radians. The degree sign below is right only when the dialog was opened with 180/pi
    // as its scale.
    m_value = angle;
    // The degree sign stays with the value on the command line too.
    ResultText = ValueText() + QChar(176);
    m_textResult = true;
    SendResult();
}

// Count includes the closing point. The label is built from ValueText, so m_value must already
// hold the final area.
void TDialogo_misura::AddHighlightPolygon(const std::vector<TRpoint> &points, int count)
{
    if (!m_engine || !m_engine->DrawingOpen || count < 3)
        return;
    std::vector<TRpoint> list(points.begin(), points.begin() + std::min<size_t>(points.size(), static_cast<size_t>(count) + 1));
    // One spare slot is kept after the last point, and slot 0 stays unused as in the other lists.
    list.resize(static_cast<size_t>(count) + 2);
    const QString label = TranslateText(QStringLiteral("Area")) + QStringLiteral("= ") + ValueText();
    m_engine->AddFilledPolygon(list, count, 999, true, 5, label, m_engine->DefaultTextHeight, 0, true, true);
}

// --- entity measures --------------------------------------------------------------------------

void TDialogo_misura::LineLength(const TEntityRecord &record)
{
    // Going through AddMeasurePoint treats the entity like two picks, so an open drawing also
    // receives the measured line.
    AddMeasurePoint(record.p1(), record.p1(), 1);
    AddMeasurePoint(record.p1(), record.p2(), 2);
    QString formula;
    ChainLengthFormula(m_points, 2, formula);
    if (m_engine)
        m_engine->CommandOffset = m_value;
    ResultText = FormulaOn ? QStringLiteral("(") + formula + QStringLiteral(")") : ValueText();
}

void TDialogo_misura::TextValue(const TEntityRecord &record)
{
    const QString text = record.text();
    double v = 0;
    // Text that reads as a number is passed on unchanged; other text is put between < and >, so
    // "abc" becomes "<abc>".
    ResultText = foundation::TryTextToFloat(text, v) ? text : QStringLiteral("<") + text + QStringLiteral(">");
    m_value = 0;
    m_textResult = true;
}

void TDialogo_misura::ArcEntityArea(const TEntityRecord &record)
{
    m_value = 0;
    QString formula;
    // ResultText stays empty here, and FinishEntityMeasure replaces it with the message that the
    // area is not defined.
    if (!ArcAreaFormula(record, formula))
        return;
    // An empty formula would show as "()", so the value is used in its place.
    ResultText = FormulaOn && !formula.isEmpty() ? QStringLiteral("(") + formula + QStringLiteral(")") : ValueText();
    if (Highlight && m_engine && m_value > 0) {
        std::vector<TRpoint> outline(2);
        int count = 0;
        AppendArcPoints(record, true, outline, count);
        if (count > 0) {
            putPoint(outline, count + 1, outline[1]);
            AddHighlightPolygon(outline, count + 1);
        }
    }
}

void TDialogo_misura::ArcEntityLength(const TEntityRecord &record)
{
    m_value = 0;
    QString formula;
    if (!ArcLengthFormula(record, formula))
        return;
    ResultText = FormulaOn && !formula.isEmpty() ? QStringLiteral("(") + formula + QStringLiteral(")") : ValueText();
}

// Consecutive lines form one chain, and an arc ends it. Lines (0,0)-(3,0) and (3,0)-(3,4) give
// four points with distances 3, 0 and 4: the joint drops out of the text, leaving 3 and 4, total
// 7. Records of other types, such as the group head, are passed over.
void TDialogo_misura::PolylinePerimeter(const std::vector<int32_t> &records)
{
    double total = 0;
    QString all, formula;
    int n = 0;
    const auto join = [&all](const QString &f) {
        if (f.isEmpty())
            return;
        if (!all.isEmpty())
            all += u'+';
        all += f;
    };
    // Adds the chain collected so far and restarts numbering at 1, so the next chain overwrites
    // the same points. m_value is read at once, before another formula replaces it.
    const auto closeChain = [&] {
        if (n >= 2 && ChainLengthFormula(m_points, n, formula)) {
            total += m_value;
            join(formula);
        }
        n = 0;
    };
    for (int32_t index : records) {
        const TEntityRecord *r = m_engine->Entities->RecordAt(index);
        if (!r)
            continue;
        if (r->type() == drawing::etLine) {
            AddMeasurePoint(r->p1(), r->p1(), ++n);
            AddMeasurePoint(r->p1(), r->p2(), ++n);
        } else if (r->type() == drawing::etShape && (r->flags() & (drawing::kShapeArc | drawing::kShapeCircle))) {
            // The open chain is closed before the arc, which keeps the terms in outline order and
            // stops the arc's chord from being counted as a line.
            closeChain();
            if (ArcLengthFormula(*r, formula)) {
                total += m_value;
                join(formula);
            }
        }
    }
    closeChain();
    // Until here m_value holds just the last piece.
    m_value = total;
    m_engine->CommandOffset = total;
    ResultText = FormulaOn ? QStringLiteral("(") + all + QStringLiteral(")") : ValueText();
}

// Takes the polygon through the ends of all pieces, with arcs replaced by their chords, then adds
// or subtracts the area between each arc and its chord.
void TDialogo_misura::PolylineArea(const std::vector<int32_t> &records)
{
    // The chain of the outline: lines as they are, arcs turned to continue it.
    TSelectionSet list(records.size() + 1);
    // A selection set holds its count in slot 0 and its records from slot 1, hence the i + 1
    // passed for the arc below.
    list[0] = static_cast<int32_t>(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        list[i + 1] = records[i];
    std::vector<TRpoint> chain(2);
    int n = 0;
    struct TArc {
        TEntityRecord record;
        TRpoint start, end;
        bool forward;
    };
    std::vector<TArc> arcs;
    for (size_t i = 0; i < records.size(); ++i) {
        const TEntityRecord *r = m_engine->Entities->RecordAt(records[i]);
        if (!r)
            continue;
        if (r->type() == drawing::etLine) {
            putPoint(chain, ++n, r->p1());
            putPoint(chain, ++n, r->p2());
        } else if (r->type() == drawing::etShape && (r->flags() & (drawing::kShapeArc | drawing::kShapeCircle))) {
            TRpoint s = r->p1(), e = r->p3();
            const bool forward = m_engine->ChainSegmentPoints(s, e, list, static_cast<int>(i) + 1);
            putPoint(chain, ++n, s);
            putPoint(chain, ++n, e);
            // The ends and direction are kept as the chain uses them, for the side test and the
            // highlight below.
            arcs.push_back({*r, s, e, forward});
        }
    }
    // Closed means that the last point lies within 1e-6 of the first.
    if (n < 2 || foundation::Distance3D(chain[1], chain[static_cast<size_t>(n)]) > 1e-6) {
        platform::dialogs::messageBox(parentWidget(), TranslateText(QStringLiteral("La curva non definisce una superficie chiusa")),
                                      windowTitle(), platform::dialogs::Icon::Critical, platform::dialogs::Abort);
        // The reason is the result too: the line never shows an empty value.
        ResultText = TranslateText(QStringLiteral("La curva non definisce una superficie chiusa"));
        m_textResult = true;
        return;
    }
    QString F;
    // The sign is kept: it tells which way the outline runs, and the arc areas are added with the
    // same convention.
    double S = 0;
    if (PolygonAreaFormula(chain, n, true, F))
        S = m_value;
    for (const TArc &arc : arcs) {
        QString f;
        if (!ArcAreaFormula(arc.record, f))
            continue;
        // Saved now, because the triangle's area below overwrites m_value.
        const double s = m_value;
        f = protectSigns(f);
        const TEntityRecord &r = arc.record;
        // The triangle of arc start, arc middle and arc end turns the same way as the outline when
        // the arc bulges outwards. A 2 by 2 square run counter-clockwise gives -4; an outward half
        // circle of radius 1 has side -1 and brings S to about -5.57, so the area is 5.57. Bulging
        // inwards gives -2.43.
        const double mid = r.startAngle() + r.usedSweep() / 2;
        const TRpoint c = r.p4();
        std::vector<TRpoint> triangle = {TRpoint{}, arc.start,
                                         TRpoint{c.x + r.radius() * std::cos(mid), c.y + r.radius() * std::sin(mid), c.z}, arc.end};
        QString unused;
        double side = 1;
        if (PolygonAreaFormula(triangle, 3, true, unused))
            side = m_value >= 0 ? 1 : -1;
        if (side > 0)
            F = F.isEmpty() ? f : F + u'+' + f;
        else
            F += u'-' + f;
        S += side * s;
    }
    // A negative total means the outline ran the other way, so the outer signs are swapped to
    // match the positive value. The signs within the arc terms are still hidden at this point and
    // are restored afterwards.
    if (S < 1e-6)
        flipSigns(F);
    unprotectSigns(F);
    m_value = std::fabs(S);
    ResultText = FormulaOn ? QStringLiteral("(") + F + QStringLiteral(")") : ValueText();
    m_engine->CommandOffset = m_value;
    if (Highlight) {
        std::vector<TRpoint> outline(2);
        int count = 0;
        // Steps through arcs in the order they were stored; this loop must select records by the
        // same test as the first one, or directions would go to the wrong arcs.
        size_t a = 0;
        for (int32_t index : records) {
            const TEntityRecord *r = m_engine->Entities->RecordAt(index);
            if (!r)
                continue;
            if (r->type() == drawing::etLine) {
                putPoint(outline, ++count, r->p1());
                putPoint(outline, ++count, r->p2());
            } else if (r->type() == drawing::etShape && (r->flags() & (drawing::kShapeArc | drawing::kShapeCircle)) && a < arcs.size()) {
                AppendArcPoints(*r, arcs[a++].forward, outline, count);
            }
        }
        if (count >= 3) {
            putPoint(outline, count + 1, outline[1]);
            AddHighlightPolygon(outline, count + 1);
        }
    }
}

// The outline a pick inside a group hit: the run of lines and arcs of the selection, in its
// order, that joins end to end through the record hit; the record alone when it is no line or
// arc, nothing when the pick hit no record of the selection.
std::vector<int32_t> TDialogo_misura::PickedOutline(const std::vector<int32_t> &selected, int32_t hit) const
{
    // An empty result makes the caller keep the whole selection.
    const auto at = std::find(selected.begin(), selected.end(), hit);
    if (at == selected.end())
        return {};
    const auto ends = [this](int32_t index, TRpoint &a, TRpoint &b) {
        const TEntityRecord *r = m_engine->Entities->RecordAt(index);
        if (!r)
            return false;
        if (r->type() == drawing::etLine) {
            a = r->p1(), b = r->p2();
            return true;
        }
        // A full circle has no ends to join, so picking one gives that record alone.
        if (r->type() == drawing::etShape && (r->flags() & drawing::kShapeArc) && !(r->flags() & drawing::kShapeCircle)) {
            a = r->p1(), b = r->p3();
            return true;
        }
        return false;
    };
    // Compares both ends of one with both ends of the other, so the direction in which the pieces
    // were drawn does not matter.
    const auto joined = [&ends](int32_t i, int32_t j) {
        TRpoint a1, b1, a2, b2;
        if (!ends(i, a1, b1) || !ends(j, a2, b2))
            return false;
        for (const TRpoint &p : {a1, b1})
            for (const TRpoint &q : {a2, b2})
                if (foundation::Distance3D(p, q) <= 1e-6)
                    return true;
        return false;
    };
    TRpoint a, b;
    if (!ends(hit, a, b))
        return {hit};
    // Grows from the hit in both directions and stops at the first neighbour that does not join.
    // With entries 10 to 15 and a hit on 12 that joins 11 and 13 but no further, the result is 11,
    // 12, 13. Pieces that touch but are not adjacent in the selection are not found.
    auto first = at, last = at;
    while (first != selected.begin() && joined(*(first - 1), *first))
        --first;
    while (last + 1 != selected.end() && joined(*last, *(last + 1)))
        ++last;
    return std::vector<int32_t>(first, last + 1);
}

void TDialogo_misura::FinishEntityMeasure()
{
    ResultText.clear();
    if (!m_engine || !m_engine->Entities || m_engine->Selection.empty())
        return;
    // The stored count is limited to the slots that exist.
    const int32_t count = std::min<int32_t>(m_engine->Selection[0], static_cast<int32_t>(m_engine->Selection.size()) - 1);
    if (count < 1)
        return;
    std::vector<int32_t> selected;
    selected.reserve(static_cast<size_t>(count));
    for (int32_t k = 1; k <= count; ++k)
        selected.push_back(m_engine->Selection[static_cast<size_t>(k)]);
    // A pick inside a group that is no polyline (a DXF file inserted as one group, a block)
    // selects the whole group: what is measured is what the pick hit, the closed outline it
    // lies on or the entity itself.
    std::vector<int32_t> outline;
    if (const TEntityRecord *head = m_engine->Entities->RecordAt(selected.front());
        head && head->type() == drawing::etGroupHead && head->groupName() != QLatin1String("POLILINEA"))
        outline = PickedOutline(selected, m_engine->PickedRecord);
    // A single entity takes the place of the group and is measured by its type below; a longer
    // outline is handled on its own.
    if (outline.size() == 1)
        selected = outline;
    const TEntityRecord *first = m_engine->Entities->RecordAt(selected.front());
    const double scale = ResultScale;
    // Squared once for the whole measure. PolygonAreaFormula and ArcAreaFormula take the root
    // again for their factors.
    if (AreaMode)
        ResultScale = scale * scale;
    // Assumed to be a message until a branch produces a number. SendResult shows messages as they
    // are but adds the value to a formula.
    m_textResult = true;
    if (outline.size() > 1) {
        m_textResult = false;
        if (AreaMode)
            PolylineArea(outline);
        else
            PolylinePerimeter(outline);
    } else if (first) {
        switch (first->type()) {
        case drawing::etLine:
            if (AreaMode) {
                ResultText = TranslateText(QStringLiteral("Area non definita per un segmento"));
                m_value = 0;
            } else {
                m_textResult = false;
                LineLength(*first);
            }
            break;
        case drawing::etText:
            TextValue(*first);
            break;
        case drawing::etShape:
            m_textResult = false;
            if (AreaMode)
                ArcEntityArea(*first);
            else
                ArcEntityLength(*first);
            break;
        case drawing::etGroupHead:
            // Other groups leave ResultText empty and get the message below.
            if (first->groupName() == QLatin1String("POLILINEA")) {
                m_textResult = false;
                if (AreaMode)
                    PolylineArea(selected);
                else
                    PolylinePerimeter(selected);
            }
            break;
        default:
            break;
        }
    }
    // What cannot be measured says so: the result is never an empty value.
    if (ResultText.isEmpty()) {
        ResultText = TranslateText(AreaMode ? QStringLiteral("Area non definita per questo oggetto")
                                            : QStringLiteral("Lunghezza non definita per questo oggetto"));
        m_textResult = true;
        m_value = 0;
    }
    // A count of 0 empties the selection without shrinking the list. It must come before the
    // delivery, which ends the object.
    m_engine->Selection[0] = 0;
    // The value text of the delivery is that of the area, so the squared scale stays.
    SendResult();
}

// --- delivery ---------------------------------------------------------------------------------

void TDialogo_misura::SendText(const QString &text)
{
    ResultText = text;
    SendResult();
}

// A receiver window gets the text as characters; otherwise the owning drawing window shows it or
// types it into its command line. If a receiver was set but its widget is gone, the text is not
// sent elsewhere.
void TDialogo_misura::SendResult()
{
    namespace wm = platform::winmsg;
    const QString valueText = ValueText();
    if (Receiver != 0) {
        // One synchronous character each; the receiver holds the focus while it reads them.
        if (QPointer<QWidget> target = wm::widgetOf(Receiver)) {
            // Held weakly, since either widget may be destroyed while the characters are being
            // handled.
            QPointer<QWidget> previous = QApplication::focusWidget();
            target->setFocus(Qt::OtherFocusReason);
            // Read once, so that an opening character 1 is matched by a closing 2 even if the
            // setting changes during sending.
            const bool framing = drawing::FormulaFraming();
            // The receiver is found once for the whole text; one that goes away on the way
            // takes no further characters.
            if (framing)
                wm::sendChar(target.data(), 1);
            for (const QChar c : ResultText)
                wm::sendChar(target.data(), c.unicode());
            const QString lineBreak = drawing::FormulaLineBreak();
            for (const QChar c : lineBreak)
                wm::sendChar(target.data(), c.unicode());
            if (previous)
                previous->setFocus(Qt::OtherFocusReason);
            if (framing)
                wm::sendChar(target.data(), 2);
        }
    } else if (auto *w = qobject_cast<TFormcad *>(parentWidget())) {
        if (KeypadKey) {
            w->TypeIntoCommandLine(ResultText);
        } else {
            // Messages appear as they are, a formula is followed by its value, as in "(3+4)=7",
            // and without formulas the value stands alone.
            const QString shown = m_textResult ? ResultText : (FormulaOn ? ResultText + u'=' + valueText : valueText);
            w->ShowResultLine(Label() + shown + QStringLiteral("  Command:"));
        }
    }
    // The dialog owns itself, so it must have been created with new, and callers may not touch a
    // member after this returns.
    delete this;
}

} // namespace kelvast
