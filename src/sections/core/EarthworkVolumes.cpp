#include "sections/core/EarthworkVolumes.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"
#include "sections/core/AxisSectionRows.h"
#include "sections/core/DerivedRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QStringBuilder>
#include <cmath>
#include <exception>

using foundation::FloatToText2;
using foundation::FloatToText3;
using foundation::TlistSezione;
using foundation::TSectionPoint;

namespace sections {

namespace {

QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// The value as the listing writes it, read back.
double round3(double x)
{
    return FloatToText3(x).toDouble();
}

const QString kUnderscores = QString(54, u'_');

bool structureStretch(const TSectionRoadData &a, const TSectionRoadData &b)
{
    auto structure = [](const TSectionRoadData &d) { return d.SectionKind == 5 || d.SectionKind == 6; };
    return a.Exists && b.Exists && (structure(a) || structure(b));
}

bool hasItems(const TQuantityItems &items)
{
    return items.size() > 1;
}

} // namespace

// --- reading the sections -----------------------------------------------------------------

TEditorVolumeSections::TEditorVolumeSections(TSectionEditor &editor, const TAxisSections &rows, TTemplateItemsFn templateItems,
                                             std::vector<int> included)
    : m_editor(editor), m_rows(rows), m_templateItems(std::move(templateItems)), m_included(std::move(included))
{
}

int TEditorVolumeSections::Count() const
{
    return m_included.empty() ? m_rows.RowCount() : static_cast<int>(m_included.size());
}

TVolumeSection TEditorVolumeSections::Read(int n)
{
    TVolumeSection s;
    const int row = m_included.empty() ? n : (n >= 1 && n <= Count() ? m_included[static_cast<std::size_t>(n - 1)] : 0);
    const foundation::TSectionRecord r = m_rows.SectionOfRow(row);
    s.name = r.Name;
    s.progressive = r.Progressive;
    m_editor.SetSection(r);
    m_editor.LoadLayers();
    s.road = m_editor.ReadRoadData();
    // The pairs' areas as the pair list gives them; the first pair is never used here.
    const std::vector<TAreaPair> &pairs = m_editor.AreaPairs();
    if (pairs.size() >= 2) {
        s.pairs.resize(pairs.size());
        for (std::size_t k = 1; k < pairs.size(); ++k)
            static_cast<TPairAreas &>(s.pairs[k]) = m_editor.LayerPairAreas(pairs[k].a, pairs[k].b, false);
    }
    if (m_templateItems)
        s.items = m_templateItems(r, m_editor);
    s.profile = std::make_shared<TlistSezione>();
    m_editor.GroundMinusProject(*s.profile);
    return s;
}

// --- matching and averaging ---------------------------------------------------------------

namespace {

// Adds to `to` every offset of `from` it lacks, at the level `to` had there before any
// addition (0 outside it), so that points added outside a profile do not make a slope of it.
void addOffsets(const TlistSezione &from, TlistSezione &to)
{
    std::vector<TSectionPoint> added(static_cast<std::size_t>(from.count()));
    for (int i = 1; i <= from.count(); ++i) {
        TSectionPoint &p = added[static_cast<std::size_t>(i - 1)];
        from.GetItem(i, p);
        double z = 0.0;
        if (!to.ElevationAt(z, p.progressive))
            z = 0.0;
        p.elevation = z;
    }
    to.reserve(to.count() + from.count());
    to.AddItems(added);
}

} // namespace

bool MatchLayerPoints(TlistSezione *a, TlistSezione *b)
{
    if (!a || !b)
        return false;
    addOffsets(*a, *b);
    addOffsets(*b, *a);
    return a->count() == b->count();
}

void AverageRoadItems(const TQuantityItems &a, const TQuantityItems &b, TQuantityItems &out, bool keepSmall, double length)
{
    out.clear();
    if (!hasItems(a) || !hasItems(b))
        return;
    out.resize(a.size());
    for (std::size_t i = 1; i < a.size(); ++i) {
        const T_Quant_voce_capitolato empty;
        const T_Quant_voce_capitolato &ai = a[i];
        const T_Quant_voce_capitolato &bi = i < b.size() ? b[i] : empty;
        T_Quant_voce_capitolato &o = out[i];
        o.code = ai.code;
        o.quantity = (ai.quantity + bi.quantity) / 2.0 * length;
        o.formula.clear();
        // The ditch count is averaged whatever its ends; the others need a quantity at both.
        if (!keepSmall && i != 14 && (std::fabs(ai.quantity) < 0.001 || std::fabs(bi.quantity) < 0.002))
            o.quantity = 0.0;
        if (std::fabs(o.quantity) < 0.001)
            o.quantity = 0.0;
        else
            o.formula = QStringLiteral("( ") + ai.formula + QStringLiteral(" + ") + bi.formula + QStringLiteral(" )/2* ")
                + FloatToText2(length);
    }
}

// --- the computation ----------------------------------------------------------------------

namespace {

class TVolumesComputation
{
public:
    TVolumesComputation(IVolumeSections &sections, const TVolumesRun &run, TVolumesResult &result)
        : m_sections(sections), m_run(run), r(result)
    {
    }

    bool run()
    {
        const bool done = runStretches();
        r.cut = C;
        r.fill = F;
        r.improvement = B;
        return done;
    }

private:
    bool runStretches();
    bool checkSettings();
    bool stretch(int n, const TVolumeSection &s1, const TVolumeSection &s2);
    bool earthwork(TlistSezione &p1, TlistSezione &p2, double L);
    void pairVolumes(int k, const TVolumeSection &s1, const TVolumeSection &s2, bool computed, double L, const QString &J);

    IVolumeSections &m_sections;
    const TVolumesRun &m_run;
    TVolumesResult &r;
    int m_pairCount = 0;
    std::vector<double> m_pairCut, m_pairFill;
    // The heads of every elementary area's lines.
    const QString m_areaHead = tx("Area elem.") + QStringLiteral("(mq)\t\t\t\t") + tx("Area elem.") + QStringLiteral("(mq)\t\t\t\t")
        + tx("Punto di passaggio");
    const QString m_volumeHead = QStringLiteral("Area\u00b5 Sc.(mq)\t\tDist (m.).\t") + tx("Scavo") + QStringLiteral(" (mc).\t\t")
        + tx("Area\u00b5 Rip.") + QStringLiteral("(mq)\t\t") + tx("Dist") + QStringLiteral(" (m.).\t") + tx("Riporto")
        + QStringLiteral(" (mc).");
    double C = 0.0, F = 0.0, B = 0.0;
};

bool TVolumesComputation::checkSettings()
{
    if (m_sections.LayerCount() < 2) {
        r.error = tx("Gli strati terreno e progetto non sono definiti nelle impostazioni del progetto");
        return false;
    }
    const std::vector<TAreaPair> pairs = m_sections.AreaPairs();
    const QStringList names = m_sections.AreaPairNames();
    m_pairCount = static_cast<int>(pairs.size());
    for (int k = 2; k <= m_pairCount; ++k) {
        const TAreaPair &p = pairs[static_cast<std::size_t>(k - 1)];
        if (p.a < 0 || p.a >= m_sections.LayerCount() || p.b < 0 || p.b >= m_sections.LayerCount()) {
            r.error = tx("La coppia di strati") + QStringLiteral(" \"") + names.value(k - 1) + QStringLiteral("\" ")
                + tx("nomina uno strato inesistente");
            return false;
        }
    }
    m_pairCut.assign(static_cast<std::size_t>(m_pairCount + 1), 0.0);
    m_pairFill.assign(static_cast<std::size_t>(m_pairCount + 1), 0.0);
    return true;
}

bool TVolumesComputation::runStretches()
{
    r.listing << VolumesListingHeading(m_run.axisName)
              << QStringLiteral(" ") << QStringLiteral(" ");
    if (!checkSettings())
        return false;
    const int rows = m_sections.Count();
    if (rows < 2)
        return true;
    // Each section is read once: the second of a stretch is the first of the next.
    TVolumeSection previous = m_sections.Read(1);
    for (int n = 1; n <= rows - 1; ++n) {
        if (m_run.progress)
            m_run.progress(n);
        TVolumeSection next = m_sections.Read(n + 1);
        if (!stretch(n, previous, next))
            return false;
        previous = std::move(next);
    }
    return true;
}

bool TVolumesComputation::stretch(int n, const TVolumeSection &s1, const TVolumeSection &s2)
{
    const QString p1 = FloatToText3(s1.progressive);
    const QString p2 = FloatToText3(s2.progressive);
    r.listing << QStringLiteral(" ");
    r.listing << (tx("VOLUME tra la sezione") + QStringLiteral(" : ") + s1.name).toUpper() + QStringLiteral(" Prog. ") + p1
            + QStringLiteral(" ml.") + QStringLiteral(" ") + tx("e la sezione") + QStringLiteral(" : ") + s2.name
            + QStringLiteral(" Prog. ") + p2 + QStringLiteral(" ml.");
    const QString J = QStringLiteral("< ") + tx("Tratto") + QStringLiteral(" ") + s1.name + QStringLiteral(" Prog. ") + p1
        + QStringLiteral(" ml. - ") + s2.name + QStringLiteral(" Prog. ") + p2 + QStringLiteral(" ml. > ");
    const double L = s2.progressive - s1.progressive;
    const double C0 = C;
    const double F0 = F;

    TQuantityItems items;
    AverageRoadItems(s1.items, s2.items, items, false, L);

    const std::size_t index = static_cast<std::size_t>(n - 1);
    const bool checked = index >= m_run.checked.size() || m_run.checked[index];
    const bool computed = checked && !structureStretch(s1.road, s2.road);
    if (computed) {
        // The profiles are matched on copies: the next stretch starts from the section as read.
        TlistSezione a, b;
        a.Assign(s1.profile.get());
        b.Assign(s2.profile.get());
        if (!s1.profile || !s2.profile || !MatchLayerPoints(&a, &b)) {
            r.error = tx("Errore sulla costruzione aree elementari sezioni ragguagliate");
            return false;
        }
        earthwork(a, b, L);
        if (hasItems(items) && items.size() > 7) {
            T_Quant_voce_capitolato &i6 = items[6];
            T_Quant_voce_capitolato &i7 = items[7];
            // One "=" before the value when there is no formula to show.
            r.listing << tx("VOLUME Scavo  bonifica") + QStringLiteral(" = ")
                    + (i6.formula.isEmpty() ? QString() : i6.formula + QStringLiteral("=")) + FloatToText3(i6.quantity)
                    + QStringLiteral(" mc.");
            B += i6.quantity;
            C += i6.quantity;
            i6.quantity = C - C0;
            i7.quantity = F - F0;
            for (T_Quant_voce_capitolato *item : {&i6, &i7})
                item->formula = item->quantity > 0.001 ? FloatToText2(item->quantity) : QString();
        }
    } else if (hasItems(items) && items.size() > 7) {
        for (std::size_t i : {std::size_t{6}, std::size_t{7}}) {
            items[i].quantity = 0.0;
            items[i].formula.clear();
        }
    }

    r.listing << tx("VOLUME Totale di Scavo") + QStringLiteral(" = ") + FloatToText3(C - C0) + QStringLiteral(" mc.");
    for (std::size_t i = 1; i < items.size(); ++i)
        if (!items[i].formula.trimmed().isEmpty())
            r.quantities.AddQuantityLine(items[i].code, J + items[i].formula);
    if (m_run.axisKind == 0) {
        r.quantities.AddQuantityLine(QStringLiteral("Scavo1"), J + FloatToText3(C - C0));
        r.quantities.AddQuantityLine(QStringLiteral("Rilev1"), J + FloatToText3(F - F0));
    }
    r.listing << tx("VOLUME Totale di Riporto") + QStringLiteral(" = ") + FloatToText3(F - F0) + QStringLiteral(" mc.")
              << kUnderscores
              << tx("VOLUME PROGRESSIVO di Scavo") + QStringLiteral(" = ") + FloatToText3(C) + QStringLiteral(" mc.")
              << tx("VOLUME PROGRESSIVO di Riporto") + QStringLiteral(" = ") + FloatToText3(F) + QStringLiteral(" mc.");
    if (B > 0.001)
        r.listing << tx("VOLUME PROGRESSIVO di Bonifica") + QStringLiteral(" = ") + FloatToText3(B) + QStringLiteral(" mc.");
    r.stretches.push_back({C - C0, F - F0});

    for (int k = 2; k <= m_pairCount; ++k)
        pairVolumes(k, s1, s2, computed, L, J);
    r.listing << kUnderscores << QStringLiteral("  ");
    return true;
}

bool TVolumesComputation::earthwork(TlistSezione &p1, TlistSezione &p2, double L)
{
    for (int i = 1; i <= p1.count() - 1; ++i) {
        QString t1, t2;
        const double P = p1.TrapezoidArea(i, t1, true);
        const double Q = p2.TrapezoidArea(i, t2, true);
        const int sP = foundation::SignMm(P);
        const int sQ = foundation::SignMm(Q);
        double W = -1.0, R = 0.0, S = 0.0, U = 0.0, V = 0.0;
        if (sP * sQ < 0) {
            // The area varies linearly along the stretch and is zero at W from section 1. A
            // stretch too short to place that point adds nothing.
            if (L >= 0.001) {
                W = P * (-L / (Q - P));
                if (sP == 1) {
                    R = P / 2.0;
                    S = Q / 2.0;
                    V = W;
                    U = L - W;
                } else {
                    R = Q / 2.0;
                    S = P / 2.0;
                    U = W;
                    V = L - W;
                }
            }
        } else if (sP + sQ < 0) {
            V = 0.0;
            U = L;
            S = (P + Q) / 2.0;
        } else {
            V = L;
            U = 0.0;
            R = (P + Q) / 2.0;
        }
        if (std::fabs(R) + std::fabs(S) <= 0.001)
            continue;
        const double cut = R * V;
        const double fill = -S * U;
        C += cut;
        F += fill;
        // The lines are put together in one allocation each: there are four per elementary area.
        r.listing << m_areaHead;
        // An area below a square millimetre has no formula: its value alone, with no "=".
        const auto areaText = [](const QString &formula, double area) {
            return formula.isEmpty() ? QString(FloatToText3(area) % u" mq.") : QString(formula % u" = " % FloatToText3(area) % u" mq.");
        };
        const QString left = areaText(t1, P).leftJustified(50, u' ');
        const QString right = areaText(t2, Q).leftJustified(40, u' ');
        if (W > 0.001)
            r.listing << QString(left % u"\t\t" % right % u"\t\t" % FloatToText3(W) % u" ml.");
        else
            r.listing << QString(left % u"\t\t" % right);
        r.listing << m_volumeHead;
        r.listing << QString(FloatToText3(R) % u"\t\t" % FloatToText3(V) % u"\t" % FloatToText3(cut) % u"\t\t" % FloatToText3(S)
                             % u"\t\t" % FloatToText3(U) % u"\t" % FloatToText3(fill));
    }
    return true;
}

void TVolumesComputation::pairVolumes(int k, const TVolumeSection &s1, const TVolumeSection &s2, bool computed, double L,
                                      const QString &J)
{
    const std::size_t at = static_cast<std::size_t>(k - 1);
    auto pairOf = [&](const TVolumeSection &s) -> TPairAreas {
        if (!computed || at >= s.pairs.size())
            return {};
        return s.pairs[at];
    };
    const TPairAreas q1 = pairOf(s1);
    const TPairAreas q2 = pairOf(s2);
    const QString name = m_sections.AreaPairNames().value(k - 1);
    const std::size_t kk = static_cast<std::size_t>(k);
    const QString l3 = FloatToText3(L);

    const double a1 = q1.cut, a2 = q2.cut;
    if (a1 + a2 > 0.001 || m_pairCut[kk] > 0.001) {
        const double partial = round3(L) * (round3(a1) + round3(a2)) / 2.0;
        m_pairCut[kk] += partial;
        const QString G = QStringLiteral("(") + FloatToText3(a1) + QStringLiteral(" + ") + FloatToText3(a2)
            + QStringLiteral(" ) / 2 * ") + l3;
        r.listing << kUnderscores << (tx("VOLUME SCAVO") + QStringLiteral(" : ") + name).toUpper()
                  << tx("PARZIALE") + QStringLiteral(" (A1+A2)/2*L =") + G + QStringLiteral(" = ") + FloatToText3(partial)
                  << tx("PROGRESSIVO") + QStringLiteral(" : ") + FloatToText3(m_pairCut[kk]);
        r.quantities.AddQuantityLine(name, J + G);
    }
    const double f1 = q1.fill, f2 = q2.fill;
    if (std::fabs(f1) + std::fabs(f2) > 0.001 || m_pairFill[kk] > 0.001) {
        const double partial = round3(L) * std::fabs(round3(f1) + round3(f2)) / 2.0;
        m_pairFill[kk] += partial;
        const QString G = QStringLiteral("(") + FloatToText3(std::fabs(f1)) + QStringLiteral(" + ") + FloatToText3(std::fabs(f2))
            + QStringLiteral(" ) / 2 * ") + l3;
        r.listing << kUnderscores << (tx("VOLUME RILEVATO") + QStringLiteral(" : ") + name).toUpper()
                  << tx("PARZIALE") + QStringLiteral(" (A1+A2)/2*L = ") + G + QStringLiteral(" = ") + FloatToText3(partial)
                  << tx("PROGRESSIVO") + QStringLiteral(" : ") + FloatToText3(m_pairFill[kk]);
        r.quantities.AddQuantityLine(QStringLiteral("Ril_") + name, J + G);
    }
}

} // namespace

TVolumesResult ComputeRoadVolumes(IVolumeSections &sections, const TVolumesRun &run)
{
    TVolumesResult result;
    TVolumesComputation computation(sections, run, result);
    result.completed = computation.run();
    return result;
}

// --- results ------------------------------------------------------------------------------

QString VolumesListingHeading(const QString &axisName)
{
    return QStringLiteral("\t\t\t") + tx("VOLUME DELLE SEZIONI della poligonale") + QStringLiteral(" : ") + axisName;
}

QString VolumesListingTitle(const QString &axisName)
{
    return tx("VOLUMI SEZIONI") + QStringLiteral(" : ") + axisName;
}

QString AxisImageFileName(const QString &axesFile, const QString &axisName)
{
    return AxisPointFileName(axesFile, axisName, QStringLiteral(".BMP"));
}

QString VolumesMessage(const TVolumesResult &result)
{
    return tx("Scavo") + QStringLiteral(" = ") + FloatToText3(result.cut) + QStringLiteral(" mc.") + QStringLiteral(" ")
        + tx("Riporto") + QStringLiteral(" = ") + FloatToText3(result.fill) + QStringLiteral(" mc.");
}

namespace {

QStringList blockOf(const TQuantitiesFile &file, const QString &code, const QString &head, const QString &separator,
                    const QString &date)
{
    QStringList out;
    out << head + code + separator + QStringLiteral("1") + separator + QStringLiteral("1") + separator + date;
    const QStringList lines = file.SectionLines(code);
    for (qsizetype i = 1; i < lines.size(); ++i)
        out << lines[i];
    out << QString();
    return out;
}

} // namespace

bool WriteVolumeFiles(const TVolumesResult &result, const QString &axesFile, const QString &axisName, std::int32_t axisKind,
                      const QString &date, QString *error)
{
    try {
        TQuantitiesFile quantities = result.quantities;
        quantities.SetProjectFile(axesFile);
        QStringList exp = ExportLines(quantities, date);
        QStringList imp = ImportFileLines(quantities, date);
        if (axisKind == 0) {
            // The axis totals once more at the end, where the importing program looks for them.
            for (const QString &code : {QStringLiteral("Scavo1"), QStringLiteral("Rilev1")}) {
                if (quantities.SectionLines(code).isEmpty())
                    continue;
                exp << blockOf(quantities, code, QStringLiteral(". "), QStringLiteral(" "), date);
                imp << blockOf(quantities, code, QStringLiteral(".|"), QStringLiteral("|"), date);
            }
        }
        foundation::TListingArchive archive;
        archive.SetProject(axesFile);
        const QStringList stm = archive.LinesWithDocument(VolumesListingTitle(axisName), result.listing);

        std::vector<std::pair<QString, QStringList>> also{{archive.FileName(), stm}};
        if (!result.sourceRecord.isEmpty())
            also.push_back({TDerivedRecord::QuantitiesRecordFile(quantities.FileName()), result.sourceRecord});
        return WriteQuantityFamily(quantities, axesFile, axisName, exp, imp, std::move(also), error);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

} // namespace sections
