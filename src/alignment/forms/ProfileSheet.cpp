// The profile sheet: its geometry and the drawing steps both styles share.
#include "alignment/forms/ProfileSheet_p.h"

#include "alignment/forms/CurvatureBand.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/SheetTextRow.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "platform/widgets/dialogs.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace alignment {

namespace {

// Limit on the characters Text hands to the CAD call; a caller lifts it by passing whole as true.
constexpr int kTextLength = 80;

// Rounds to a whole number but keeps the type double. Under the default rounding mode a half goes
// to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double R(double x)
{
    return std::nearbyint(x);
}

} // namespace

void DrawProfileSheet(TProfileSheetInput &input)
{
    // The constructor dereferences both profile lists, so they are tested before it runs. Grade
    // lines may be null: an empty list then takes their place.
    if (!input.sectionProfiles || !input.designProfiles || !input.cad)
        return;
    TProfileSheet(input).Draw();
}

// Sizes are derived here without a test. A scale of 0 makes M or N infinite, and PrepareRange
// rejects that before a coordinate is computed from them.
TProfileSheet::TProfileSheet(TProfileSheetInput &input)
    : m_in(input), m_s(input.settings), m_sec(*input.sectionProfiles), m_des(*input.designProfiles),
      m_grades(input.gradeLines ? *input.gradeLines : m_emptyGrades)
{
    // M turns a progressive into drawing units and N does the same for an elevation. A scaleX of
    // 1000 gives M = 0.1, so 250 m take 25 units; a scaleY of 100 gives N = 1.
    M = 100.0 / m_s.scaleX;
    N = 100.0 / m_s.scaleY;
    t = m_s.textHeight;
    D = m_s.rowHeight;
    // The row height expressed as a difference of elevation, for the datum arithmetic: D = 1 with
    // N = 0.5 gives 2.
    rowLevel = D / N;
    th = D / 2.0 * 0.7;
    // Width kept left of the lowest progressive for the captions. With D = 1, th is 0.35, and with
    // t = 0.2 and M = 0.1 the sum is 7 + 4 = 11 units.
    W = 20.0 * th + 2.0 * t / M;
}

// The order matters: the range sizes the per-section arrays, layers that are not drawn must go
// before they can widen the extents, and the datum needs the lowest elevation found by the
// measuring. Both styles start from these results.
void TProfileSheet::Draw()
{
    if (!PrepareRange())
        return;
    RemoveLayersNotDrawn();
    MeasureExtents();
    SetDatum();
    // Whatever way the run ends (a failed call raises), the group is closed and the screen
    // updated again.
    TDrawBatch batch(m_in.cad);
    // The batch is a local of this method, so the pointer is good only while Draw runs; OpenGroup
    // and CloseGroup reach the batch through it.
    m_batch = &batch;
    if (m_in.style == TProfileStyle::Road)
        DrawRoad();
    else
        DrawNetwork();
}

// --- CAD calls -----------------------------------------------------------------------------------

void TProfileSheet::Check(int status, const char *member)
{
    foundation::CadCheck(m_in.cad, status, QString::fromLatin1(member));
}

void TProfileSheet::Line(double xa, double ya, double xb, double yb, int layer)
{
    int32_t h = 0;
    Check(m_in.cad->traccia_retta(xa, ya, 0, xb, yb, 0, layer, 0, &h), "traccia_retta");
}

// An empty text makes no CAD call. Rotation is in degrees here (90 for upright texts), while the
// symbol calls in this class take radians.
void TProfileSheet::Text(double x, double y, const QString &text, double height, double rotation, int layer, bool whole)
{
    if (text.isEmpty())
        return;
    int32_t h = 0;
    Check(m_in.cad->traccia_Testo(x, y, 0, whole ? text : text.left(kTextLength), height, rotation, false, layer, 0, &h), "traccia_Testo");
}

void TProfileSheet::Solid(double xa, double ya, double xb, double yb, double xc, double yc, double xd, double yd, int layer)
{
    int32_t h = 0;
    Check(m_in.cad->Traccia_solid(xa, ya, 0, xb, yb, 0, xc, yc, 0, xd, yd, 0, layer, 0, &h), "Traccia_solid");
}

// --- data ----------------------------------------------------------------------------------------

foundation::TSectionPoint TProfileSheet::Point(int layer, int i) const
{
    // Layers count from 0 and index m_sec directly, with 0 the ground; sections count from 1 up to
    // the list's count.
    foundation::TSectionPoint p;
    m_sec[static_cast<std::size_t>(layer)]->GetItem(i, p);
    return p;
}

// How much the elevations at section i are lowered before they are drawn: y = (elevation - shift)
// * N. The array starts at m_first, and a section outside the range gets 0, so callers may ask for
// a neighbour without testing it.
double TProfileSheet::Shift(int i) const
{
    return i >= m_first && i <= m_last ? m_shift[static_cast<std::size_t>(i - m_first)] : 0.0;
}

// The highest active elevation over the layers at section i. The value -1e100 stands for none,
// both outside the range and where no layer is active.
double TProfileSheet::Highest(int i) const
{
    return i >= m_first && i <= m_last ? m_highest[static_cast<std::size_t>(i - m_first)] : -1e100;
}

// The name is looked up by tag, not by j, because removing layers renumbers the lists. If layer 1
// of 0, 1, 2 is dropped, j = 1 holds the list tagged 2 and must show layerNames[2].
QString TProfileSheet::LayerCaption(int j) const
{
    const int layer = m_sec[static_cast<std::size_t>(j)]->tag();
    return layer >= 0 && layer < m_in.layerNames.size() ? m_in.layerNames[layer] : QString();
}

// Index 0 belongs to the ground, so the first grade line is at 1. The callers handle a null result
// as a sheet without grade rows.
const foundation::TlistSezione *TProfileSheet::FirstGradeLine() const
{
    return m_grades.size() > 1 ? m_grades[1].get() : nullptr;
}

// Finds the vertices between the first and last section of the sheet. An index of 0 means that
// none was found on that side; i0 and i1 are usable only when the result is true.
bool TProfileSheet::VerticesInRange(const foundation::TlistSezione &line, int &i0, int &i1) const
{
    i0 = line.IndexAtOrAfter(Progressive(m_first));
    i1 = line.IndexAtOrBefore(Progressive(m_last));
    return i0 != 0 && i1 != 0;
}

QString TProfileSheet::Num(double value) const
{
    return foundation::FloatToTextN(m_s.decimals, value);
}

QString TProfileSheet::LevelText(double level) const
{
    return Num(level) + QStringLiteral(" m. ");
}

void TProfileSheet::Status(const char *text)
{
    if (m_in.progress)
        m_in.progress->Status(drawing::TranslateText(QString::fromUtf8(text)));
}

void TProfileSheet::Layer(int j)
{
    if (m_in.progress)
        m_in.progress->CurrentLayer(LayerCaption(j));
}

// --- S1 to S5 ------------------------------------------------------------------------------------

bool TProfileSheet::PrepareRange()
{
    // Nothing may be read from the ground list before this test. Fewer than three sections end the
    // run without a message, unlike a bad setting, which is reported.
    if (m_sec.empty() || !m_sec[0])
        return false;
    const int n = m_sec[0]->count();
    if (n < 3)
        return false;
    // A scale or row height of 0 (an unreadable setting reads as 0) would put the sheet at
    // infinity: nothing is drawn and the setting is named.
    for (const auto &[key, value] : {std::pair{"SCALAX@", m_s.scaleX}, std::pair{"SCALAY@", m_s.scaleY}, std::pair{"DIMRIGO@", m_s.rowHeight}})
        if (!(value > 0) || !std::isfinite(value)) {
            platform::dialogs::showError(nullptr, drawing::TranslateText(QStringLiteral("Valore non valido nelle impostazioni dei profili")) +
                                                      QStringLiteral(" : ") + QString::fromLatin1(key));
            return false;
        }
    // A negative number asks for the end of the axis on that side. The last section is clamped
    // from m_first up, so the range holds at least one section: with n = 10, a request for 12 to 4
    // becomes 10 to 10.
    m_first = m_in.firstSection < 0 ? 1 : std::clamp(m_in.firstSection, 1, n);
    m_last = m_in.lastSection < 0 ? n : std::clamp(m_in.lastSection, m_first, n);
    const std::size_t count = static_cast<std::size_t>(m_last - m_first + 1);
    // These arrays are indexed by i - m_first. A shift of 0 and a height of -1e100 are the
    // starting values that DatumShifts and MeasureExtents build on.
    m_shift.assign(count, 0.0);
    m_highest.assign(count, -1e100);
    // The ground progressives are kept in section order because ForEachTerrainSegment runs a
    // binary search over them.
    m_progressives.resize(count);
    for (int i = m_first; i <= m_last; ++i)
        m_progressives[static_cast<std::size_t>(i - m_first)] = Point(0, i).progressive;
    if (m_in.progress) {
        m_in.progress->ProgressRange(m_first, m_last);
        m_in.progress->ProgressPosition(m_first);
    }
    Status("CALCOLO INGOMBRI PROFILI");
    return true;
}

void TProfileSheet::RemoveLayersNotDrawn()
{
    // The tags record the original layer numbers and have to be set before the lists are
    // compacted, as the positions no longer tell them afterwards.
    for (std::size_t j = 0; j < m_sec.size(); ++j)
        m_sec[j]->setTag(static_cast<std::int32_t>(j));
    // The ground is kept whatever its setting says, since the other layers are measured against
    // it. A layer beyond the end of the settings is kept too.
    const auto drawn = [this](std::size_t j) {
        return j == 0 || j >= m_s.layerDrawn.size() || m_s.layerDrawn[j];
    };
    // The choice is fixed before the loop because m_sec itself shrinks in it; asking m_sec.size()
    // later would give the wrong limit for the design lists.
    const std::size_t layers = m_sec.size();
    std::vector<bool> keep(layers);
    for (std::size_t j = 0; j < layers; ++j)
        keep[j] = drawn(j);
    // The three lists are compacted with the same choice, so that one index still means the same
    // layer in each of them. Entries beyond the number of section layers are kept, and the order
    // is unchanged.
    for (TProfileLists *lists : {&m_grades, &m_sec, &m_des}) {
        std::size_t out = 0;
        for (std::size_t j = 0; j < lists->size(); ++j)
            if (j >= layers || keep[j])
                (*lists)[out++] = std::move((*lists)[j]);
        lists->resize(out);
    }
    // A missing design list becomes an empty one, so later steps can ask for its count without a
    // null test. An empty one leaves the layer to be drawn from its section points.
    for (auto &list : m_des)
        if (!list)
            list = std::make_unique<foundation::TlistSezione>();
}

void TProfileSheet::MeasureExtents()
{
    // The limits start reversed, so the first counted point sets all four of them. Only points
    // whose flag is set count: the elevation of an inactive point would distort the datum.
    double minP = 1e300, maxP = -1e300, minZ = 1e300, maxZ = -1e300;
    bool any = false;
    const auto count = [&](double p, double z) {
        minP = std::min(minP, p);
        maxP = std::max(maxP, p);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
        any = true;
    };
    for (std::size_t j = 1; j < m_grades.size() && j < m_sec.size(); ++j) {
        const foundation::TlistSezione &g = *m_grades[j];
        int i0 = 0, i1 = 0;
        if (!VerticesInRange(g, i0, i1))
            continue;
        for (int i = i0; i <= i1; ++i) {
            foundation::TSectionPoint p;
            g.GetItem(i, p);
            if (p.flag)
                count(p.progressive, p.elevation);
        }
    }
    // The same pass fills m_highest, which places the labels clear of the topmost layer.
    for (int j = 0; j < Layers(); ++j)
        for (int i = m_first; i <= m_last; ++i) {
            const foundation::TSectionPoint p = Point(j, i);
            if (p.flag) {
                count(p.progressive, p.elevation);
                double &high = m_highest[static_cast<std::size_t>(i - m_first)];
                high = std::max(high, p.elevation);
            }
        }
    // Structures are read once for the range and kept for the later steps. A manhole counts only
    // where the ground is active, the same test ManholeRows makes, so its rows are not reserved
    // for nothing.
    m_structures.assign(static_cast<std::size_t>(m_last - m_first + 1), TSimProfiloPlan{});
    for (int i = m_first; i <= m_last; ++i) {
        TSimProfiloPlan &s = m_structures[static_cast<std::size_t>(i - m_first)];
        if (m_in.sections)
            m_in.sections->StructureSymbol(i, s);
        if (s.hasSymbol && Point(0, i).flag)
            m_hasManhole = true;
    }
    // Without an active point the limits would still be reversed and huge. A nominal stretch of
    // 100 by 10 replaces them, so the message is followed by a sheet with its frame and rows.
    if (!any) {
        minP = 0;
        maxP = 100;
        minZ = 0;
        maxZ = 10;
        platform::dialogs::showError(nullptr, drawing::TranslateText(QStringLiteral("Attenzione non esistono sezioni con quote attive")));
    }
    m_minP = minP;
    m_maxP = maxP;
    m_minZ = minZ;
    m_maxZ = maxZ;
    x0 = m_minP * M - W;
    x1 = m_maxP * M + D;
    // Where the texts of each section stand: sections too close to the previous ones for their
    // texts fan out to the right rather than overprint.
    m_textX.resize(static_cast<std::size_t>(m_last - m_first + 1));
    // Section a is the anchor of the current fan. The anchor moves to i once the i - a + 1 text
    // slots of t + 0.02 fit in the real distance. With t = 0.2 and sections at 0, 0.1, 0.15 and
    // 1.0 units, the offsets are 0, 0.22, 0.44 and 0, since four slots need 0.88.
    int a = m_first;
    for (int i = m_first; i <= m_last; ++i) {
        if (i > m_first && (i - a + 1) * (t + 0.02) <= (Progressive(i) - Progressive(a)) * M)
            a = i;
        m_textX[static_cast<std::size_t>(i - m_first)] = Progressive(i) * M + t / 2.0 + (i - a) * (t + 0.02);
    }
}

void TProfileSheet::SetDatum()
{
    // An automatic datum lies about one row under the lowest point, at a whole level: a lowest
    // elevation of 123.4 with a rowLevel of 1 gives 122.
    m_datum = m_in.automaticDatum ? R(m_minZ - rowLevel) : m_in.datum;
    // The datum's level is written right of its symbol, from 0.7 of the symbol's size on (the
    // shipped symbol's text place), and ends a third of that size before the first section's
    // line: the data area starts a row height before the first section, or further when the
    // text needs it.
    const double s = m_s.symbolSize * t;
    const double text = 0.7 * s + foundation::SheetTextLength(LevelText(m_datum).trimmed(), s) + 0.3 * s;
    m_dataLeft = m_minP * M - std::max(D, text);
}

void TProfileSheet::OpenGroup()
{
    // Updates are suspended before the group opens and resumed after it closes, so the two calls
    // here mirror those in CloseGroup.
    m_batch->suspendUpdates();
    m_batch->openGroup(m_in.axis.name, 12);
}

// Has to be the last step of a style. It empties m_progressives, and ForEachTerrainSegment takes
// that size minus one as an unsigned number, which would wrap round on an empty list.
void TProfileSheet::CloseGroup()
{
    m_progressives.clear();
    m_batch->closeGroup();
    m_batch->resumeUpdates();
    Status("DISEGNO PROFILO ESEGUITO");
}

// --- S6 to S9 ------------------------------------------------------------------------------------

void TProfileSheet::Frame()
{
    // H runs down from the datum line and T runs down from the sheet's top, so T.front() and
    // H.back() are the upper and lower edges. The area between T.back() and H[0] is left open for
    // the profile.
    for (double y : H)
        Line(x0, y, x1, y, 16);
    for (std::size_t k = 0; k < T.size(); ++k)
        if (k == 0 || T[k] != T[k - 1]) // rows without height share their line
            Line(x0, T[k], x1, T[k], 16);
    for (double x : {x0, m_dataLeft, x1})
        Line(x, T.front(), x, H.back(), 16);
}

void TProfileSheet::Caption(const QString &text, double line)
{
    Text(x0 + 0.1, line + 0.03, text, th, 0);
}

// A difference is taken from the ground, so layer 0 has no such row, and the rows exist only when
// the setting asks for them. The test has to match the one that builds m_diffRow.
void TProfileSheet::LayerCaptions()
{
    const QString level = drawing::TranslateText(QStringLiteral("QUOTA")) + QLatin1Char(' ');
    const QString difference = drawing::TranslateText(QStringLiteral("DISLIVELLO")) + QLatin1Char(' ');
    for (int j = 0; j < Layers(); ++j) {
        Caption(level + LayerCaption(j), m_levelRow[static_cast<std::size_t>(j)]);
        if (j > 0 && m_s.levelDifferences)
            Caption(difference + LayerCaption(j), m_diffRow[static_cast<std::size_t>(j)]);
    }
}

// The arrow head is placed at the far end of each line. Its symbol points up at angle 0, hence the
// quarter turn clockwise for the horizontal one. FitSheetToProfile reserves the height used here,
// so a change of these sizes must be made there as well.
void TProfileSheet::ScaleArrows(double x, double y, double h, double length)
{
    const double s = m_s.symbolSize * h;
    int32_t handle = 0;
    Text(x, y - h - 0.1, QStringLiteral("1/") + QString::number(static_cast<qint64>(R(m_s.scaleX))), h, 0);
    Line(x, y, x + length, y, 16);
    Check(m_in.cad->Traccia_simbolo_danome(QStringLiteral("FRECCIAPIENA"), 16, QString(), QString(), QString(), x + length, y, 0, s, s,
                                           1.0, -M_PI / 2.0, 0, &handle),
          "Traccia_simbolo_danome");
    Text(x - 0.1, y, QStringLiteral("1/") + QString::number(static_cast<qint64>(R(m_s.scaleY))), h, 90);
    Line(x, y, x, y + length, 16);
    Check(m_in.cad->Traccia_simbolo_danome(QStringLiteral("FRECCIAPIENA"), 16, QString(), QString(), QString(), x, y + length, 0, s, s,
                                           1.0, 0.0, 0, &handle),
          "Traccia_simbolo_danome");
}

// Draws a scale bar with a mark at each hundred, in stretches that alternate between two layers,
// plus the shorter pieces at both ends.
void TProfileSheet::Hectometres(double y0)
{
    const double bar = y0 + D / 8.0;
    const double labelY = y0 + D / 4.0;
    double kilometre = 0;
    // Keeps the last kilometre passed in kilometre, so it must be called in rising order. After
    // 1000 is written as km.1, a mark at 1200 reads 2, the hundreds since that kilometre.
    const auto label = [&](double x) {
        QString text;
        const double km = std::trunc(x / 1000.0);
        if (km > 0 && std::fabs(x - 1000.0 * km) < 0.01) {
            text = QStringLiteral("km.") + QString::number(static_cast<qint64>(R(x / 1000.0)));
            kilometre = 1000.0 * R(x / 1000.0);
        } else {
            text = QString::number(static_cast<qint64>(R((x - kilometre) / 100.0)));
        }
        Text(x * M, labelY, text, t, 0);
    };
    const auto tick = [&](double x) { Line(x * M, bar, x * M, y0, 16); };
    // The first hundred beyond the start, even when the start is one itself: 130 and 100 both give
    // 200. With an end at 560, n is 3, for the marks at 300, 400 and 500.
    const double f = std::trunc(m_minP / 100.0) * 100.0 + 100.0;
    const int n = static_cast<int>(std::trunc((m_maxP - f) / 100.0));
    tick(m_minP);
    double from = m_minP;
    // Matters when no hundred falls inside the sheet: the closing piece takes the layer opposite
    // to this one and then spans the whole width.
    int layer = 13;
    // The margin of 0.01 keeps the mark of a sheet whose end misses the hundred only by rounding.
    if (m_maxP + 0.01 > f) {
        Line(m_minP * M, bar, f * M, bar, 16);
        tick(f);
        label(f);
        from = f;
        layer = 16;
    }
    double lastDrawn = 0;
    for (int i = 1; i <= n; ++i) {
        const double x = f + 100.0 * i;
        layer = i % 2 ? 13 : 16;
        Line(from * M, bar, x * M, bar, layer);
        tick(x);
        label(x);
        from = lastDrawn = x;
    }
    if (m_maxP - 0.1 > lastDrawn) {
        Line(from * M, bar, m_maxP * M, bar, layer == 13 ? 16 : 13);
        tick(m_maxP);
    }
}

// --- S10 to S15 ----------------------------------------------------------------------------------

void TProfileSheet::DatumShifts()
{
    // Walks the stretches between neighbouring sections and keeps the shift of the previous one as
    // long as the stretch fits, so the datum changes as seldom as possible. The first section
    // keeps 0. NetworkBands must have set m_usableTop.
    for (int v = m_first + 1; v <= m_last; ++v) {
        double &shift = m_shift[static_cast<std::size_t>(v - m_first)];
        shift = Shift(v - 1);
        // Both ends of the stretch count, over all layers, because the line between them is drawn
        // with a single shift.
        double top = -1e300, bottom = 1e300;
        for (int j = 0; j < Layers(); ++j)
            for (int i : {v - 1, v}) {
                const foundation::TSectionPoint p = Point(j, i);
                if (p.flag) {
                    top = std::max(top, p.elevation);
                    bottom = std::min(bottom, p.elevation);
                }
            }
        // No active point at either end: the limits are still reversed and the inherited shift
        // stands.
        if (top < bottom)
            continue;
        // Too high: the lowest point is put about a row over the datum. With N = 1, datum 100,
        // rowLevel 1 and usable top 115, a stretch from 112 to 118 gets R(112 - 100 - 1) = 11 and
        // is drawn from 101 to 107.
        if ((top - shift) * N > m_usableTop)
            shift = R(bottom - m_datum - rowLevel);
        // Too low: the highest point is put about a row under the usable top. Going on with the
        // shift of 11, a stretch from 105 to 108 would fall to 94, so the shift becomes R(108 -
        // 115 + 1) = -6 and it is drawn from 111 to 114.
        if (bottom - shift < m_datum)
            shift = R(top - m_usableTop / N + rowLevel);
    }
}

// Works out the heights that ProfileLines, LayerTexts, ScaleArrows and TerrainProfiles will reach,
// without drawing. Any change to their placing has to be repeated here, or texts may run into the
// top band. It needs the final shifts and must come before Frame, which draws T.
void TProfileSheet::FitSheetToProfile()
{
    // The highest point of what the profile area holds, with the datum shifts in force.
    double top = H[0];
    const auto reach = [&](double y) { top = std::max(top, y); };
    // The datum's symbol and the scale arrows over the datum line.
    reach(H[0] + 0.03 + 2.0 * m_s.symbolSize * t);
    const QString scale = QStringLiteral("1/") + QString::number(static_cast<qint64>(R(m_s.scaleY)));
    reach(H[0] + 4.0 * th + std::max(9.0 * th + m_s.symbolSize * th, foundation::SheetTextLength(scale, th)));
    const QString prog = m_in.style == TProfileStyle::Road ? drawing::TranslateText(QStringLiteral("prog.")) : QStringLiteral("prog.");
    const int lift = m_s.decimals + 3;
    for (int j = 0; j < Layers(); ++j) {
        for (int c = m_first; c <= m_last; ++c) {
            const foundation::TSectionPoint p = Point(j, c);
            if (!p.flag)
                continue;
            const double s = Shift(c);
            reach((p.elevation - s) * N);
            // The line from the section before is lowered by this section's shift.
            if (c > m_first) {
                const foundation::TSectionPoint q = Point(j, c - 1);
                if (q.flag)
                    reach((q.elevation - s) * N);
            }
            const foundation::TSectionPoint g = Point(0, c);
            if (m_s.drawnDifferences && j > 0 && g.flag) {
                const double diff = p.elevation - g.elevation;
                double y = (p.elevation - s) * N;
                if (diff <= 0 && std::fabs(diff) * N < lift * t)
                    y -= lift * t;
                reach(y + foundation::SheetTextLength(Num(diff), t));
            }
            if (j != 0)
                continue;
            // The label is put together in the same way as in ProfileLines, since its length
            // decides the height needed.
            const TSimProfiloPlan &structure = m_structures[static_cast<std::size_t>(c - m_first)];
            QString label = structure.hasSymbol ? structure.description : QString();
            if (structure.hasSymbol)
                reach((structure.topLevel - s) * N);
            if (!label.isEmpty() && !p.secondText.isEmpty())
                label += QLatin1Char(' ');
            label += p.secondText;
            if (label.isEmpty())
                continue;
            // The label stays over the profile (its place needs 3 units of room under the top
            // band) and ends under the band.
            const double y = (Highest(c) - s) * N + 0.5;
            const double length = std::max(foundation::SheetTextLength(label, t), foundation::SheetTextLength(prog + Num(p.progressive), t));
            reach(y + std::max(3.0, length + D / 2.0));
        }
    }
    const double from = Progressive(m_first), to = Progressive(m_last);
    // A layer with design points is drawn through its own vertices, which may rise higher between
    // two sections than at them.
    for (int j = 1; j < Layers(); ++j) {
        if (DesignCount(j) == 0)
            continue;
        const foundation::TlistSezione &design = *m_des[static_cast<std::size_t>(j)];
        const int i0 = design.IndexAtOrAfter(from), i1 = design.IndexAtOrBefore(to);
        if (i0 == 0 || i1 == 0)
            continue;
        foundation::TSectionPoint previous;
        for (int i = i0; i <= i1; ++i) {
            foundation::TSectionPoint p;
            design.GetItem(i, p);
            if (i > i0 && previous.flag && p.flag) {
                const int section = Ground().IndexAtOrAfter(p.progressive);
                const double s = Shift(section == 0 ? 1 : section);
                reach((previous.elevation - s) * N);
                reach((p.elevation - s) * N);
            }
            previous = p;
        }
    }
    ForEachTerrainSegment([&](int, double, double ya, double, double yb) { reach(std::max(ya, yb)); });

    // The top band stands a row height over it, when that is under the page's top.
    const double needed = top + D - T.back();
    // The band is only ever lowered, as a whole, so its row heights stay. With a highest point of
    // 120, D = 1 and T.back() at 130, each line drops by 9 and the band ends at 121. When there is
    // no spare room the page height stands.
    if (needed < 0) {
        for (double &y : T)
            y += needed;
        m_usableTop = T.back();
    }
}

void TProfileSheet::SectionColumns(double partialsTop, double partialsLine, double progressivesLine)
{
    // Ruled lines stand at the true progressive, while the texts use the fanned position from
    // MeasureExtents and may lie to the right of their line.
    for (int i = m_first; i <= m_last; ++i) {
        const double x = Progressive(i) * M;
        PartialDistance(Ground(), i, partialsLine);
        Line(x, partialsTop, x, partialsLine, 16);
        const double xt = TextX(i);
        Text(xt, progressivesLine + 0.03, Num(Progressive(i)), t, 90);
        const QString name = Point(0, i).name;
        if (m_s.verticalStakes)
            Text(xt, H[1] + 0.03, name, t, 90);
        else
            Text(xt - t, H[1] + 0.03, name, t, 0);
    }
}

void TProfileSheet::PartialDistance(const foundation::TlistSezione &list, int i, double line)
{
    if (i >= list.count())
        return;
    foundation::TSectionPoint a, b;
    list.GetItem(i, a);
    list.GetItem(i + 1, b);
    const double d = b.progressive - a.progressive;
    const QString text = Num(d);
    if (d * M > text.size() * t)
        Text(a.progressive * M + (d * M - text.size() * t) / 2.0, line + 0.03, text, t, 0);
}

void TProfileSheet::LayerTexts(bool groundToLayerLines)
{
    // Room for the decimals plus a sign, a digit and the decimal point: two decimals give 5, the
    // length of -0.15.
    const int lift = m_s.decimals + 3;
    for (int j = 0; j < Layers(); ++j) {
        for (int i = m_first; i <= m_last; ++i) {
            const foundation::TSectionPoint p = Point(j, i);
            if (!p.flag)
                continue;
            const foundation::TSectionPoint g = Point(0, i);
            const bool hasGround = g.flag != 0;
            const double z = p.elevation, x = p.progressive * M, xt = TextX(i), s = Shift(i);
            if (groundToLayerLines && j > 0 && hasGround)
                Line(x, (g.elevation - s) * N, x, (z - s) * N, 12);
            if (m_s.drawnDifferences && j > 0 && hasGround) {
                const double diff = z - g.elevation;
                double y = (z - s) * N;
                // The text runs upwards from the layer's point, so below the ground a small
                // difference would run it across the ground line. It then starts lower by its own
                // length: with N = 1, t = 0.2 and lift 5, a difference of -0.15 moves it down by
                // 1.0.
                if (diff <= 0 && std::fabs(diff) * N < lift * t)
                    y -= lift * t;
                Text(xt, y, Num(diff), t, 90);
            }
            Text(xt, m_levelRow[static_cast<std::size_t>(j)] + 0.03, Num(z), t, 90);
            if (m_s.levelDifferences && j > 0 && hasGround)
                Text(xt, m_diffRow[static_cast<std::size_t>(j)] + 0.03, Num(z - g.elevation), t, 90);
        }
    }
}

// The level goes in as the value of the symbol's attribute. The symbol's size follows the text
// height, and SetDatum and FitSheetToProfile count on this same size.
void TProfileSheet::DrawLevelSymbol(double x, double y, double level)
{
    const double s = m_s.symbolSize * t;
    int32_t h = 0;
    Check(m_in.cad->Traccia_simbolo_danome(QStringLiteral("QUOTASEZIONE"), 16, QString(), QStringLiteral("nome"), LevelText(level), x,
                                           y + 0.03, 0, s, s, 1.0, 0.0, 0, &h),
          "Traccia_simbolo_danome");
}

void TProfileSheet::Manhole(double x, double shift, const TSimProfiloPlan &s)
{
    // A shaft narrower than a text height would hardly show at small scales, so it is widened to
    // t. With M = 0.1 and t = 0.2, a width of 1 becomes 2, drawn 0.2 wide.
    double a = s.widthA;
    if (a * M < t)
        a = t / M;
    const double xl = x - a * M / 2.0, xr = x + a * M / 2.0;
    const double yt = (s.topLevel - shift) * N, yb = (s.baseLevel - shift) * N;
    Line(xl, yt, xr, yt, 7);
    Line(xr, yt, xr, yb, 7);
    Line(xr, yb, xl, yb, 7);
    Line(xl, yb, xl, yt, 7);
}

void TProfileSheet::ProfileLines()
{
    DrawLevelSymbol(m_dataLeft, H[0], m_datum);
    Status("TRACCIAMENTO PROFILI");
    const QString prog = m_in.style == TProfileStyle::Road ? drawing::TranslateText(QStringLiteral("prog.")) : QStringLiteral("prog.");
    for (int j = 0; j < Layers(); ++j) {
        // Layers with design points are left to the second loop, which joins their vertices;
        // drawing them here too would double the line.
        if (DesignCount(j) > 0)
            continue;
        Layer(j);
        foundation::TSectionPoint previous;
        bool previousSet = false;
        for (int c = m_first; c <= m_last; ++c) {
            if (m_in.progress)
                m_in.progress->ProgressPosition(c);
            const foundation::TSectionPoint p = Point(j, c);
            const double X = p.progressive * M, s = Shift(c), Y = (p.elevation - s) * N;
            // An inactive section breaks the line on both sides of it. Both ends use this
            // section's shift, so where the shift changes the profile steps at the previous
            // section, and a symbol there gives the new level of the datum line.
            if (previousSet && p.flag) {
                Line(previous.progressive * M, (previous.elevation - s) * N, X, Y, 13 + j);
                if (std::fabs(s - Shift(c - 1)) > 0.001)
                    DrawLevelSymbol(previous.progressive * M, H[0], m_datum + s);
            }
            previous = p;
            previousSet = p.flag != 0;
            // The verticals, structures and labels belong to the ground, so they are drawn once
            // per section and not again for further layers.
            if (j != 0 || !p.flag)
                continue;
            Line(X, m_datum * N, X, Y, 12);
            const TSimProfiloPlan &structure = m_structures[static_cast<std::size_t>(c - m_first)];
            QString label = Structure(c, X, Y, s, structure) ? structure.description : QString();
            if (!label.isEmpty() && !p.secondText.isEmpty())
                label += QLatin1Char(' ');
            label += p.secondText;
            if (label.isEmpty())
                continue;
            // The label starts just over the highest layer. If fewer than 3 units remain under the
            // top band, which can happen when the page height leaves no room, it goes to the foot
            // of the area, 1 unit over the datum line.
            double y = (Highest(c) - s) * N + 0.5;
            if (y > T.back() - 3.0)
                y = m_datum * N + 1.0;
            Line(X, Y, X, T.back(), 16);
            Text(X - 0.05, y, label, t, 90);
            Text(X + t + 0.03, y, prog + Num(p.progressive), t, 90);
        }
    }
    const double from = Progressive(m_first), to = Progressive(m_last);
    const foundation::TlistSezione &ground = Ground();
    for (int j = 1; j < Layers(); ++j) {
        if (DesignCount(j) == 0)
            continue;
        const foundation::TlistSezione &design = *m_des[static_cast<std::size_t>(j)];
        Layer(j);
        const int i0 = design.IndexAtOrAfter(from), i1 = design.IndexAtOrBefore(to);
        if (i0 == 0 || i1 == 0)
            continue;
        foundation::TSectionPoint previous;
        for (int i = i0; i <= i1; ++i) {
            foundation::TSectionPoint p;
            design.GetItem(i, p);
            if (i > i0 && previous.flag && p.flag) {
                // The segment takes the shift of the section that closes its stretch, as the
                // ground line does. Beyond the last section the index is 0; asking for section 1
                // then yields 0, since the first section of the range keeps a shift of 0.
                const int section = ground.IndexAtOrAfter(p.progressive);
                const double s = Shift(section == 0 ? 1 : section);
                Line(previous.progressive * M, (previous.elevation - s) * N, p.progressive * M, (p.elevation - s) * N, 13 + j);
            }
            previous = p;
        }
    }
}

// Hands over the ticked terrain profiles piece by piece, already in drawing coordinates. Measuring
// and drawing both go through here, so the height reserved matches what is drawn; the files are
// loaded on each call. It needs at least one progressive.
void TProfileSheet::ForEachTerrainSegment(const std::function<void(int layer, double xa, double ya, double xb, double yb)> &segment) const
{
    const std::size_t stretches = m_progressives.size() - 1;
    for (std::size_t k = 0; k < m_in.terrainItems.size(); ++k) {
        const TTerrainProfileItem &item = m_in.terrainItems[k];
        if (!item.ticked)
            continue;
        foundation::TRpoint2DArraydinamici points;
        if (!foundation::LoadPolyline2D(foundation::ProfileFromDtmFileName(m_in.polFile, m_in.axis.name, item.layerName), points))
            continue;
        // Counted over all items, ticked or not, so a profile keeps its layer when others are
        // switched off.
        const int layer = 34 + static_cast<int>(k);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const double ax = points[i - 1].x, bx = points[i].x;
            // Only the stretches the segment reaches: a stretch [a, b] is cut when the segment's
            // start is not beyond b and its end not before a.
            const auto firstReached = std::lower_bound(m_progressives.begin() + 1, m_progressives.end(), ax);
            std::size_t s = static_cast<std::size_t>(firstReached - m_progressives.begin()) - 1;
            for (; s < stretches && m_progressives[s] <= bx; ++s) {
                double xa = ax, ya = points[i - 1].y, xb = bx, yb = points[i].y;
                if (!foundation::ClipSegmentToRange(xa, ya, xb, yb, m_progressives[s], m_progressives[s + 1]))
                    continue;
                // Lowered as the ground and design lines of the same stretch are.
                const double shift = m_shift[s + 1];
                segment(layer, xa * M, (ya - shift) * N, xb * M, (yb - shift) * N);
            }
        }
    }
}

void TProfileSheet::TerrainProfiles()
{
    ForEachTerrainSegment([this](int layer, double xa, double ya, double xb, double yb) { Line(xa, ya, xb, yb, layer); });
}

// Describes the stretch from vertex i to the next, so i must not be the last one. The second
// position, extraLine, is the row for the stretch's name.
void TProfileSheet::GradeStretchTexts(int i, double g, double extraLine)
{
    const foundation::TlistSezione &line = *FirstGradeLine();
    foundation::TSectionPoint a, b;
    line.GetItem(i, a);
    line.GetItem(i + 1, b);
    const double L = b.progressive - a.progressive;
    const double p = line.Slope(i);
    // Length, slope in percent and height difference: 50 m at a slope of 0.02 rise by 1.
    const QString texts[3] = {QStringLiteral("L= ") + Num(L) + QStringLiteral(" m."), QStringLiteral("p= ") + Num(p * 100.0) + QLatin1Char('%'),
                              QStringLiteral("D= ") + Num(L * p)};
    const qsizetype longest = std::max({texts[0].size(), texts[1].size(), texts[2].size()});
    const double w = longest * D / 4.0;
    const double middle = (a.progressive + L / 2.0) * M + 0.03;
    if (L * M >= w) {
        // Three lines of D / 4 with four gaps of D / 16 fill the row exactly. They are written
        // together or not at all, judged by the longest of them.
        double y = g + D / 16.0;
        for (const QString &text : texts) {
            Text(middle - w / 2.0, y, text, D / 4.0, 0);
            y += D / 4.0 + D / 16.0;
        }
    }
    // The name is tested by itself, so it can appear where the three texts had no room, or the
    // reverse.
    if (L * M >= a.name.size() * th)
        Text(middle - a.name.size() * th / 2.0 + 0.1, extraLine + 0.03, a.name, th, 0);
}

} // namespace alignment
