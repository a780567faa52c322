// The network-style profile sheet: ground sections and grade-line vertices in rows of their own,
// pipe laying levels, the pipe and the trench bottom, and the manholes with their band of rows.
#include "alignment/forms/ProfileSheet_p.h"

#include "drawing/core/NRPTraduci.h"

#include <cmath>

namespace alignment {

namespace {

QString Tr(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// The anchor of the progressives written in a row: texts of points too close to the anchor fan
// out to the right, and a point less than 0.0099 after the anchor (the second of a double
// section) gets no text and becomes the anchor. False when the point's text is not written.
template <class Progressive>
bool FanOut(int i, int start, int &a, double &shiftRight, double t, double M, Progressive p)
{
    // The old anchor is saved because the next test may move a to i, and the distance used to spot
    // a double section would then be 0.
    const int before = a;
    if (i > start && (i - a + 1) * (t + 0.02) <= (p(i) - p(a)) * M)
        a = i;
    shiftRight = (i - a) * (t + 0.02);
    if (i > start && p(i) - p(before) < 0.0099) {
        a = i;
        shiftRight = 0;
        return false;
    }
    return true;
}

} // namespace

void TProfileSheet::NetworkBands()
{
    // Other methods address these rows by index: H[1] to H[5] are the stakes and the two pairs of
    // distance and progressive rows. A row added among them shifts the captions and texts. The
    // rows after them are reached through m_levelRow, m_diffRow, m_pipe and m_hectometres instead.
    H.assign(1, m_datum * N);
    H.push_back(H.back() - (m_s.verticalStakes ? D : D / 2.0));
    for (double row : {D / 2.0, D, D / 2.0, D})
        H.push_back(H.back() - row);
    m_levelRow.assign(static_cast<std::size_t>(Layers()), 0.0);
    m_diffRow.assign(static_cast<std::size_t>(Layers()), 0.0);
    for (int j = 0; j < Layers(); ++j) {
        H.push_back(H.back() - D);
        m_levelRow[static_cast<std::size_t>(j)] = H.back();
        if (j > 0 && m_s.levelDifferences) {
            H.push_back(H.back() - D);
            m_diffRow[static_cast<std::size_t>(j)] = H.back();
        }
    }
    H.push_back(H.back() - D);
    m_pipe = H.back();
    H.push_back(H.back() - D / 2.0);
    m_hectometres = H.back();
    // Without manholes their four rows get no height, but their entries stay in T, so the indices
    // up to T[6] hold in both cases. With D = 1 the top band is 4.5 high with manholes and 1.5
    // without.
    const double mh = m_hasManhole ? D : 0.0;
    // The terms reduce to H.back() plus the page height: the sheet is as tall as the page,
    // measured from its lowest row.
    const double top = H.front() + m_s.pageHeight - (H.front() - H.back());
    T = {top, top - D};
    for (double row : {D / 2.0, mh / 2.0, mh / 2.0, mh, mh})
        T.push_back(T.back() - row);
    m_usableTop = T.back();
}

// The bands come first because the shifts need the usable top; the fitting then lowers T, and only
// after that can the frame and the captions be placed. Drawing starts once the group is open.
void TProfileSheet::DrawNetwork()
{
    NetworkBands();
    DatumShifts();
    FitSheetToProfile();
    OpenGroup();
    Frame();
    Caption(Tr("LIVELLETTA"), T[1]);
    Text(x0 + 0.1, T[2] + 0.03, m_s.extraRow, th, 0, 16, true);
    if (m_hasManhole) {
        Caption(QStringLiteral("n° ") + Tr("POZZETTO"), T[3]);
        Caption(Tr("PARZIALI"), T[4]);
        Caption(Tr("PROGRESSIVE"), T[5]);
        Caption(Tr("FONDO SCAVO POZZ."), T[6]);
    }
    Caption(Tr("QUOTA DI RIFERIMENTO"), H[0]);
    LayerCaptions();
    ScaleArrows(x0 + 4.0 * th, H[0] + 4.0 * th, th, 9.0 * th);
    Caption(Tr("QUOTA POSA TUBO"), m_pipe);
    Caption(Tr("ETTOMETRICHE"), m_hectometres);
    Hectometres(m_hectometres);
    NetworkGradeRows();
    NetworkSectionColumns();
    Caption(Tr("SEZIONE"), H[1]);
    Caption(Tr("PARZIALI TERRENO"), H[2]);
    Caption(Tr("PROGRESSIVE TERRENO"), H[3]);
    if (Layers() > 1) {
        Caption(Tr("PARZIALI") + QLatin1Char(' ') + LayerCaption(1), H[4]);
        Caption(Tr("PROGRESSIVE") + QLatin1Char(' ') + LayerCaption(1), H[5]);
    }
    LayerTexts(false);
    // Section numbers start at 1, so 0 tells PipeAndTrench that no section has been met yet and
    // there is nothing to join.
    m_lastTrench = 0;
    ProfileLines();
    NetworkVertexRows();
    if (m_hasManhole)
        ManholeRows();
    TerrainProfiles();
    CloseGroup();
}

void TProfileSheet::NetworkGradeRows()
{
    const foundation::TlistSezione *g = FirstGradeLine();
    int i0 = 0, i1 = 0;
    if (!g || !VerticesInRange(*g, i0, i1))
        return;
    // The last vertex begins no stretch, and GradeStretchTexts reads the one after it.
    if (i1 == g->count())
        --i1;
    for (int i = i0; i <= i1; ++i) {
        foundation::TSectionPoint v;
        g->GetItem(i, v);
        GradeStretchTexts(i, T[1], T[2]);
        Line(v.progressive * M, T[2], v.progressive * M, T[0], 16);
    }
}

void TProfileSheet::NetworkSectionColumns()
{
    // The fan is worked out anew instead of using TextX, because here the second of a double
    // section goes without its progressive.
    int a = m_first;
    const auto p = [this](int i) { return Progressive(i); };
    for (int i = m_first; i <= m_last; ++i) {
        const double x = Progressive(i) * M;
        PartialDistance(*m_sec[0], i, H[2]);
        Line(x, H[1], x, H[2], 16);
        double right = 0;
        const bool written = FanOut(i, m_first, a, right, t, M, p);
        const double xt = x + t / 2.0 + right;
        if (written)
            Text(xt, H[3] + 0.03, Num(Progressive(i)), t, 90);
        const QString name = Point(0, i).name;
        if (m_s.verticalStakes)
            Text(xt, H[1] + 0.03, name, t, 90);
        else
            Text(x - t / 2.0 + 2.0 * (i - a) * (t + 0.02), H[1] + 0.03, name, t, 0);
    }
}

// Joins this section to the last one with valid data, so it relies on being called in rising
// order. Sections without valid data are skipped, and the pipe runs on across them.
void TProfileSheet::PipeAndTrench(int c, double x, double shift, const TSimProfiloPlan &s)
{
    if (!s.valid)
        return;
    Text(TextX(c), m_pipe, Num(s.pipeBedLevel), t, 90);
    const int p = m_lastTrench;
    // Updated before the tests below, so that a section which cannot be joined backwards still
    // starts the next piece.
    m_lastTrench = c;
    // No line is drawn for the first section, after a section with inactive ground, or between the
    // two halves of a double section, which lie within 0.01.
    if (p == 0 || !Point(0, c - 1).flag || !(Progressive(c) > Progressive(p) + 0.01))
        return;
    const TSimProfiloPlan &from = m_structures[static_cast<std::size_t>(p - m_first)];
    const double xp = Progressive(p) * M;
    // Trench bottom, top of the pipe and pipe bed, in that order; a bed at 98.00 with a diameter
    // of 0.30 puts the top at 98.30. Both ends use this section's shift, so the lines step
    // together with the ground.
    Line(xp, (from.trenchBottom - shift) * N, x, (s.trenchBottom - shift) * N, 16);
    Line(xp, (from.pipeBedLevel + from.pipeDiameter - shift) * N, x, (s.pipeBedLevel + s.pipeDiameter - shift) * N, 16);
    Line(xp, (from.pipeBedLevel - shift) * N, x, (s.pipeBedLevel - shift) * N, 16);
}

void TProfileSheet::NetworkVertexRows()
{
    const foundation::TlistSezione *g = FirstGradeLine();
    int i0 = 0, i1 = 0;
    if (!g || g->count() == 0 || !VerticesInRange(*g, i0, i1))
        return;
    Layer(1);
    // The fan counts vertices of the grade line, which have their own numbering, so it starts from
    // i0 and not from m_first.
    int a = i0;
    const auto p = [g](int i) {
        foundation::TSectionPoint v;
        g->GetItem(i, v);
        return v.progressive;
    };
    for (int i = i0; i <= i1; ++i) {
        const double x = p(i) * M;
        PartialDistance(*g, i, H[4]);
        Line(x, H[3], x, H[4], 16);
        double right = 0;
        if (FanOut(i, i0, a, right, t, M, p))
            Text(x + t / 2.0 + right, H[5] + 0.03, Num(p(i)), t, 90);
    }
}

void TProfileSheet::ManholeRows()
{
    // A flag marks the first manhole, since a progressive of 0 is a valid position. Distances run
    // from one manhole to the next, passing over the sections between them.
    bool previous = false;
    double previousP = 0;
    for (int i = m_first; i <= m_last; ++i) {
        const TSimProfiloPlan &s = m_structures[static_cast<std::size_t>(i - m_first)];
        const foundation::TSectionPoint ground = Point(0, i);
        if (!ground.flag || !s.hasSymbol)
            continue;
        const double p = ground.progressive, x = p * M;
        Text(x - th / 2.0, T[3] + 0.03, ground.name, th, 0);
        Line(x, T[3], x, T[4], 16);
        if (previous) {
            const double d = p - previousP;
            const QString text = Num(d);
            if (d * M > text.size() * t)
                Text(previousP * M + (d * M - text.size() * t) / 2.0, T[4] + 0.03, text, t, 0);
        }
        Text(x, T[5] + 0.03, Num(p), t, 90);
        // Base minus top, so a shaft going down reads negative: a base of 97.5 under a top of 100
        // gives -2.5.
        Text(x, T[6] + 0.03, Num(s.baseLevel - s.topLevel), t, 90);
        previous = true;
        previousP = p;
    }
}

} // namespace alignment
