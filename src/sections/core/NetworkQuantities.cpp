/*
 * Computes the trench quantities of a network axis from its sections and writes them to the
 * quantities files. A run first checks its layers and templates, then goes over the sections
 * twice: once by stretches, averaging the items of two neighbouring sections over the length
 * between them, and once by single sections, for the manholes alone. Both passes share one context
 * of levels and layer pairs, which has to be filled for a section before its template is selected
 * and measured. Lines gather in the result as text under their item codes; writing them is a
 * separate call, which also produces the export and import files.
 */
#include "sections/core/NetworkQuantities.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"
#include "sections/core/AxisSectionRows.h"
#include "sections/core/DerivedRecord.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>

using foundation::FloatToText2;
using foundation::FloatToText3;

namespace sections {

namespace {

QString ntx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// Layers stop at 30 so that the shifted bit stays clear of the sign bit of a 32-bit integer. With
// LevelFlags 5 (binary 101), layers 0 and 2 are set and layer 1 is not.
bool layerSet(const foundation::TSectionRecord &r, int layer)
{
    return layer >= 0 && layer < 31 && (r.LevelFlags & (std::int32_t{1} << layer)) != 0;
}

} // namespace

// Both conditions are needed: the family name, whatever its case or outer blanks, and a template
// number above zero. Sections that fail contribute no items in either pass.
bool HasTrenchTemplate(const foundation::TSectionRecord &r)
{
    return r.TemplateFamily.trimmed().compare(QStringLiteral("SCAVO_RETI"), Qt::CaseInsensitive) == 0 && r.TemplateNumber > 0;
}

// Reads a template from the archive the first time its number is asked for and serves it from
// m_read afterwards, so a later change in the file is not seen while the entry is held.
void TTrenchArchive::SelectTemplate(int number)
{
    for (const auto &[n, t] : m_read) {
        if (n == number) {
            m_calc.SetTemplate(t);
            return;
        }
    }
    // The new template stands in when there is no archive or the number is not in it, and it is
    // remembered under that number just like one that was read.
    TTrenchTemplate t = TTrenchTemplate::NewTemplate();
    if (!m_path.isEmpty() && QFileInfo::exists(m_path)) {
        foundation::TBigIniFile ini(m_path);
        if (TTrenchTemplate::Exists(ini, number))
            t = TTrenchTemplate::Read(ini, number);
        ini.DiscardChanges();
    }
    m_read.emplace_back(number, t);
    m_calc.SetTemplate(t);
}

// Averages the end quantities and multiplies by the length: 2.0 and 3.0 over 10 m give 25.0. If
// either section has no items the result is empty, so a stretch with a template at one end only
// yields nothing. The list takes its size and codes from a; index 0 is not used.
void AverageNetworkItems(const TQuantityItems &a, const TQuantityItems &b, TQuantityItems &out, double length)
{
    out.clear();
    if (a.empty() || b.empty())
        return;
    out.resize(a.size());
    for (std::size_t i = 1; i < a.size(); ++i) {
        // Manholes belong to a point, not to a length; ManholeItems takes them once for each
        // section instead.
        if (i == static_cast<std::size_t>(kTrenchManholeItem))
            continue;
        const T_Quant_voce_capitolato empty;
        const T_Quant_voce_capitolato &ai = a[i];
        const T_Quant_voce_capitolato &bi = i < b.size() ? b[i] : empty;
        T_Quant_voce_capitolato &o = out[i];
        o.code = ai.code;
        o.quantity = (ai.quantity + bi.quantity) / 2.0 * length;
        // An item has to be present at both ends: 4.0 at one end and 0 at the other give 0, not
        // half of 4.0 times the length.
        if (std::fabs(ai.quantity) < 0.001 || std::fabs(bi.quantity) < 0.002)
            o.quantity = 0.0;
        // The cleared formula is what keeps the item out of the file, because stretchPass writes
        // only items whose formula is not blank.
        if (std::fabs(o.quantity) < 0.001) {
            o.quantity = 0.0;
            o.formula.clear();
        } else {
            o.formula = QStringLiteral("( ") + ai.formula + QStringLiteral(" + ") + bi.formula + QStringLiteral(" )/2* ")
                + FloatToText2(length);
        }
    }
}

// The output keeps the size of the input so that the manhole stays at its own index, with the
// other entries left at their defaults and no formula. A list too short to hold that index gives
// no manhole.
void ManholeItems(const TQuantityItems &a, TQuantityItems &out)
{
    out.clear();
    if (a.empty())
        return;
    out.resize(a.size());
    if (a.size() > static_cast<std::size_t>(kTrenchManholeItem))
        out[kTrenchManholeItem] = a[kTrenchManholeItem];
}

// The outputs are cleared first, so without a settings file the caller gets zero layers and no
// pairs, which canRun then refuses if passed on. Pairs and names grow together and share their
// index.
void ReadNetworkSettings(const QString &topFile, int &layerCount, std::vector<TTrenchPair> &pairs, QStringList &names)
{
    layerCount = 0;
    pairs.clear();
    names.clear();
    if (topFile.isEmpty() || !QFileInfo::exists(topFile))
        return;
    foundation::TBigIniFile ini(topFile);
    // The clamp bounds the loops and allocations that depend on a count taken from a file.
    layerCount = std::clamp(ini.ReadInteger(QStringLiteral("STRATI"), QStringLiteral("NUM@"), 0), 0, 1000);
    const QString areas = QStringLiteral("AREASEZIONI");
    const int count = std::clamp(ini.ReadCount(areas), 0, 1000);
    for (int i = 1; i <= count; ++i) {
        const QString k = QString::number(i);
        // A missing key reads as -1, the same mark the computation uses for a side of a pair that
        // names no layer.
        pairs.push_back({ini.ReadInteger(areas, QStringLiteral("RAFF_CAMPO2") + k, -1),
                         ini.ReadInteger(areas, QStringLiteral("RAFF_CAMPO3") + k, -1)});
        names << ini.ReadString(areas, QStringLiteral("RAFF_CAMPO1") + k, QString());
    }
    ini.DiscardChanges();
}

namespace {

class TNetworkComputation
{
public:
    // The run and the result are held by reference and must outlive this object. The pairs are
    // copied into the context, so striking one later leaves the caller's run unchanged.
    TNetworkComputation(ITrenchTemplates &templates, const TNetworkRun &run, TNetworkResult &result)
        : m_templates(templates), m_run(run), r(result)
    {
        m_context.pairs = run.pairs;
        m_context.names = run.pairNames;
        // A pair naming a layer the project does not have names none.
        for (TTrenchPair &p : m_context.pairs) {
            if (p.a >= run.layerCount)
                p.a = -1;
            if (p.b >= run.layerCount)
                p.b = -1;
        }
        // One level slot per layer; with the pairs bounded above, a side that is not negative
        // always indexes inside it. The max keeps a negative count from becoming a huge size.
        m_context.levels.assign(static_cast<std::size_t>(std::max(run.layerCount, 0)), 0.0);
    }

    void run()
    {
        if (!canRun())
            return;
        m_templates.SetPreviewMode(false);
        bool failed = !stretchPass();
        // The call stands before the || so that the section pass runs even when the stretch pass
        // failed, and its errors are gathered too. The run is completed only if both succeed.
        failed = !sectionPass() || failed;
        r.completed = !failed;
    }

private:
    // What the run measures with, checked before anything is computed: the two layers the trench
    // lies between and at least one section mounted with a trench template. Without the layers the
    // sections would be measured on levels the project does not name (with none chosen, ground on
    // ground: every section too shallow); without a template every item is empty and the files
    // would hold nothing.
    bool canRun()
    {
        const QString undefined = QStringLiteral(" ") + ntx("non \u00e8 definito nelle impostazioni del progetto");
        if (m_run.layerCount < 2) {
            r.errors << ntx("Gli strati terreno e progetto non sono definiti nelle impostazioni del progetto");
        } else {
            if (m_run.initialLayer < 0 || m_run.initialLayer >= m_run.layerCount)
                r.errors << ntx("Lo strato delle quote iniziali") + undefined;
            if (m_run.finalLayer < 0 || m_run.finalLayer >= m_run.layerCount)
                r.errors << ntx("Lo strato delle quote finali") + undefined;
        }
        // With an empty list of sections none_of is true, so that case is reported here as well.
        // The checks add up their messages rather than stopping at the first.
        if (std::none_of(m_run.sections.begin(), m_run.sections.end(), HasTrenchTemplate))
            r.errors << ntx("Nessuna sezione dell'asse ha una sezione tipo scavo reti (SCAVO_RETI): assegnarla prima del calcolo");
        return r.errors.isEmpty();
    }

    // The levels of the pairs' layers at the section; a layer without level strikes its pairs.
    void takeLevels(const foundation::TSectionRecord &s)
    {
        for (TTrenchPair &p : m_context.pairs) {
            // Goes through pointers so that a strike is written into the context itself. A side
            // set to -1 stays so for the sections that follow: a pair (0, 2) at a section without
            // level 2 becomes (0, -1).
            for (int *k : {&p.a, &p.b}) {
                if (*k < 0)
                    continue;
                m_context.levels[static_cast<std::size_t>(*k)] = 0.0;
                if (layerSet(s, *k))
                    m_context.levels[static_cast<std::size_t>(*k)] = RecordLevel(*k, s);
                else
                    *k = -1;
            }
        }
    }

    // The items of the section's trench; false after the template's error.
    bool sectionItems(const foundation::TSectionRecord &s, TQuantityItems &items, bool &threeD)
    {
        m_context.groundLevel = RecordLevel(m_run.initialLayer, s);
        m_context.projectLevel = RecordLevel(m_run.finalLayer, s);
        m_templates.SetQuantityContext(m_context);
        m_templates.SelectTemplate(s.TemplateNumber);
        threeD = m_templates.Uses3DDistances();
        items = m_templates.SectionQuantities();
        if (m_templates.TakeErrorFlag() > 0) {
            r.errors << QStringLiteral("Sez : ") + s.Name + QStringLiteral(" ") + m_templates.TakeMessages() + QStringLiteral("\r\n")
                    + ntx("IMPOSSIBILE CONTINUARE");
            return false;
        }
        return true;
    }

    // Handles rows - 1 stretches, numbered from 1, and reports progress for skipped ones too. The
    // first template error ends the pass, leaving the lines already added in the result.
    bool stretchPass()
    {
        const int rows = static_cast<int>(m_run.sections.size());
        for (int n = 1; n <= rows - 1; ++n) {
            if (m_run.progress)
                m_run.progress(n);
            const std::size_t at = static_cast<std::size_t>(n - 1);
            // Entries past the end of checked count as checked, so an empty vector computes every
            // stretch.
            if (at < m_run.checked.size() && !m_run.checked[at])
                continue;
            const foundation::TSectionRecord &s1 = m_run.sections[at];
            const foundation::TSectionRecord &s2 = m_run.sections[at + 1];
            const double L = s2.Progressive - s1.Progressive;
            // Leaves out sections that practically coincide, and also pairs whose progressive runs
            // backwards, where L is negative.
            if (L <= 0.01)
                continue;
            bool threeD = false;
            TQuantityItems items1, items2;
            double dZ = 0.0;
            if (HasTrenchTemplate(s1)) {
                takeLevels(s1);
                if (!sectionItems(s1, items1, threeD))
                    return false;
                // Taken now because measuring the second section overwrites projectLevel. Adding
                // the second level later makes dZ the difference of the two: 100.00 and 103.00
                // give 3.00.
                dZ = -m_context.projectLevel;
            }
            if (HasTrenchTemplate(s2)) {
                bool second = false;
                takeLevels(s2);
                if (!sectionItems(s2, items2, second))
                    return false;
                dZ += m_context.projectLevel;
                threeD = threeD && second;
            } else {
                threeD = false;
            }
            // The sloping length is used only if both templates ask for it: L = 4 and dZ = 3 give
            // 5 instead of 4. With a template at one end only, threeD is false, so the incomplete
            // dZ is not used.
            const double length = threeD ? std::sqrt(L * L + dZ * dZ) : L;
            TQuantityItems averaged;
            AverageNetworkItems(items1, items2, averaged, length);
            // StretchSectionNames reads the section names back out of this prefix, so its wording,
            // spacing and number format have to change together with that pattern.
            const QString J = QStringLiteral("< ") + ntx("Tratto") + QStringLiteral(" ") + s1.Name + QStringLiteral(" Prog. ")
                + FloatToText3(s1.Progressive) + QStringLiteral(" ml. - ") + s2.Name + QStringLiteral(" Prog. ")
                + FloatToText3(s2.Progressive) + QStringLiteral(" ml. > ");
            for (std::size_t i = 1; i < averaged.size(); ++i)
                if (!averaged[i].formula.trimmed().isEmpty())
                    r.quantities.AddQuantityLine(averaged[i].code, J + averaged[i].formula);
        }
        return true;
    }

    // Does not look at the checked stretches: each section with a trench template gives its
    // manhole, even where the stretches beside it are switched off.
    bool sectionPass()
    {
        for (const foundation::TSectionRecord &s : m_run.sections) {
            if (!HasTrenchTemplate(s))
                continue;
            TQuantityItems items, manholes;
            bool threeD = false;
            takeLevelsQuietly(s);
            if (!sectionItems(s, items, threeD))
                return false;
            ManholeItems(items, manholes);
            // The different leading word keeps these lines from being taken for stretches when
            // names are read back from the file.
            const QString J = QStringLiteral("< ") + ntx("Picchetto") + QStringLiteral(" ") + s.Name + QStringLiteral(" Prog. ")
                + FloatToText3(s.Progressive) + QStringLiteral(" ml. - >");
            for (std::size_t i = 1; i < manholes.size(); ++i)
                if (!manholes[i].formula.trimmed().isEmpty())
                    r.quantities.AddQuantityLine(manholes[i].code, J + manholes[i].formula);
        }
        return true;
    }

    // The section's own levels for the layers still in the pairs; only the manhole is taken
    // from this pass, so no pair is struck here.
    void takeLevelsQuietly(const foundation::TSectionRecord &s)
    {
        for (const TTrenchPair &p : m_context.pairs)
            for (int k : {p.a, p.b})
                if (k >= 0)
                    m_context.levels[static_cast<std::size_t>(k)] = layerSet(s, k) ? RecordLevel(k, s) : 0.0;
    }

    ITrenchTemplates &m_templates;
    const TNetworkRun &m_run;
    TNetworkResult &r;
    TTrenchContext m_context;
};

} // namespace

TNetworkResult ComputeNetworkQuantities(ITrenchTemplates &templates, const TNetworkRun &run)
{
    TNetworkResult result;
    TNetworkComputation(templates, run, result).run();
    return result;
}

// Works on a copy because the project file is set on it, leaving the caller's quantities as they
// were. Returns false on failure, and an exception raised along the way becomes the error text
// when the caller gave a place for it.
bool WriteNetworkFiles(const TQuantitiesFile &source, const QString &axesFile, const QString &axisName, const QString &date,
                       QString *error, const QStringList &sourceRecord)
{
    try {
        TQuantitiesFile quantities = source;
        quantities.SetProjectFile(axesFile);
        std::vector<std::pair<QString, QStringList>> also;
        // The source record goes in with the other files of the family rather than in a write of
        // its own; an empty record adds no file.
        if (!sourceRecord.isEmpty())
            also.push_back({TDerivedRecord::QuantitiesRecordFile(quantities.FileName()), sourceRecord});
        return WriteQuantityFamily(quantities, axesFile, axisName, ExportLines(quantities, date), ImportFileLines(quantities, date),
                                   std::move(also), error);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

} // namespace sections
