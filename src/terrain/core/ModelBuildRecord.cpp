// The record of what a 3D model's stored build was made from, and its check.
#include "terrain/core/ModelBuildRecord.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "sections/core/DerivedRecord.h"
#include "terrain/core/dtm_internal.h"

#include <QFileInfo>
#include <cmath>

namespace terrain {

using detail::tr;
using foundation::FloatToText3;

namespace {

// Stores the outline and parameters a 3D model was generated from, and later tells whether the
// present outline is still the same. Writing turns the vertices into text, keeps a digest of it
// and the vertices one by one in an ini section. The check makes the same text from the present
// outline and compares digests, using the stored vertices only to find which ones differ. Its
// result feeds the message for the user, which is empty when there is no record or nothing
// changed. Writer and check share the text helpers, so a change in their format makes existing
// records look stale.
const QString kSection = QStringLiteral("ORIGINE");

QString vertexText(const TRpoint &p)
{
    // Vertices are compared through this text, so a difference that FloatToText3 does not show is
    // no change. parseVertex splits on the comma, so the numbers must not contain one.
    return FloatToText3(p.x) + u',' + FloatToText3(p.y) + u',' + FloatToText3(p.z);
}

// The outline as the record keeps it: the same vertices read the same however they were
// typed or rounded.
QString outlineText(const std::vector<TRpoint> &outline)
{
    // Order counts: the same polygon started from another vertex gives another text, and so
    // another digest.
    QStringList texts;
    for (const TRpoint &p : outline)
        texts << vertexText(p);
    return texts.join(u';');
}

bool parseVertex(const QString &text, TRpoint &p)
{
    // Reading stops at the first part that is not a number, so on false p may be partly filled.
    const QStringList parts = text.split(u',');
    return parts.size() == 3 && foundation::TryTextToFloat(parts[0], p.x) && foundation::TryTextToFloat(parts[1], p.y)
           && foundation::TryTextToFloat(parts[2], p.z);
}

QString parametersText(const TModelBuildSource &s)
{
    // Slope, step and support are told only for mode 1, the calculation with slopes.
    if (s.mode != 1)
        return tr("Senza scarpate");
    QString text = tr("Con Scarpate") + QStringLiteral(", ") + tr("pendenza") + u' ' + FloatToText3(s.slope) + QStringLiteral(", ")
                   + tr("passo") + u' ' + FloatToText3(s.step);
    if (!s.support.isEmpty())
        text += QStringLiteral(", ") + tr("supporto") + u' ' + s.support;
    return text;
}

} // namespace

QString ModelBuildRecordFile(const QString &modelsFile, const QString &model)
{
    return foundation::CompanionFileName(modelsFile, model) + QStringLiteral(".ORIGINE3D");
}

bool WriteModelBuildRecord(const QString &file, const TModelBuildSource &source, QString *error)
{
    try {
        foundation::TBigIniFile ini(file);
        // Without clearing, vertices of a longer earlier outline would remain: going from 8 to 5
        // would leave VERTICE@6 to VERTICE@8 behind.
        ini.Clear();
        ini.WriteString(kSection, QStringLiteral("SAGOMA"), sections::TDerivedRecord::Digest(outlineText(source.outline)));
        ini.WriteInteger(kSection, QStringLiteral("VERTICI"), static_cast<int32_t>(source.outline.size()));
        // Keys count from 1 to VERTICI, the range the check reads back: outline[0] is VERTICE@1.
        for (size_t i = 0; i < source.outline.size(); ++i)
            ini.WriteString(kSection, QStringLiteral("VERTICE@") + QString::number(i + 1), vertexText(source.outline[i]));
        ini.WriteInteger(kSection, QStringLiteral("TIPOCALCOLO"), source.mode);
        ini.WriteString(kSection, QStringLiteral("PENDENZA"), FloatToText3(source.slope));
        ini.WriteString(kSection, QStringLiteral("PASSO"), FloatToText3(source.step));
        ini.WriteString(kSection, QStringLiteral("SUPPORTO"), source.support);
        ini.UpdateFile();
    } catch (const foundation::ETerravox &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

TModelBuildCheck CheckModelBuild(const QString &file, const std::vector<TRpoint> &outlineNow)
{
    TModelBuildCheck c;
    c.countNow = static_cast<int>(outlineNow.size());
    if (!QFileInfo::exists(file))
        return c;
    foundation::TBigIniFile ini(file);
    const QString digest = ini.ReadString(kSection, QStringLiteral("SAGOMA"), QString());
    // No file, or a file without a digest, means that nothing can be said about the build: known
    // is set only past this point.
    if (digest.isEmpty())
        return c;
    c.known = true;
    c.countThen = ini.ReadInteger(kSection, QStringLiteral("VERTICI"), 0);
    for (int i = 1; i <= c.countThen; ++i) {
        TRpoint p;
        // A vertex is added even if its text cannot be read, so the positions after it still match
        // their numbers.
        parseVertex(ini.ReadString(kSection, QStringLiteral("VERTICE@") + QString::number(i), QString()), p);
        c.then.outline.push_back(p);
    }
    c.then.mode = ini.ReadInteger(kSection, QStringLiteral("TIPOCALCOLO"), 0);
    foundation::TryTextToFloat(ini.ReadString(kSection, QStringLiteral("PENDENZA"), QStringLiteral("0")), c.then.slope);
    foundation::TryTextToFloat(ini.ReadString(kSection, QStringLiteral("PASSO"), QStringLiteral("0")), c.then.step);
    c.then.support = ini.ReadString(kSection, QStringLiteral("SUPPORTO"), QString());
    c.now = outlineNow;
    c.matches = sections::TDerivedRecord::Digest(outlineText(outlineNow)) == digest;
    // Positions are compared up to the shorter outline and reported from 1. Surplus vertices are
    // not listed; the two counts show them.
    if (!c.matches) {
        const int common = std::min(c.countNow, static_cast<int>(c.then.outline.size()));
        for (int i = 0; i < common; ++i)
            if (vertexText(outlineNow[static_cast<size_t>(i)]) != vertexText(c.then.outline[static_cast<size_t>(i)]))
                c.changed << i + 1;
    }
    return c;
}

QString ModelBuildStaleText(const QString &model, const TModelBuildCheck &check)
{
    if (!check.known || check.matches)
        return {};
    QString what;
    // With different counts one inserted vertex shifts all those after it, so a list of numbers
    // would mislead; only the counts are given.
    if (check.countThen != check.countNow) {
        what = tr("la sagoma aveva %1 vertici, ora ne ha %2").arg(check.countThen).arg(check.countNow);
    } else {
        QStringList numbers;
        // With 25 changed vertices the text lists the first 20 and ends with an ellipsis.
        for (int i : check.changed.mid(0, 20))
            numbers << QString::number(i);
        if (check.changed.size() > 20)
            numbers << QStringLiteral("…");
        what = tr("vertici cambiati dopo la generazione: ") + numbers.join(QStringLiteral(", "));
        // Every vertex moved by one height alone (a shift in Z) is said as such.
        if (check.changed.size() == check.countNow && !check.now.empty()) {
            // The first vertex sets the shift the others must share: heights 10 and 12 now at 10.5
            // and 12.5 give 0.5 for both. A single different height, or any move in x or y, keeps
            // the list of numbers.
            const double dz = check.now[0].z - check.then.outline[0].z;
            bool shift = true;
            for (size_t i = 0; i < check.now.size() && shift; ++i) {
                const TRpoint &a = check.then.outline[i], &b = check.now[i];
                shift = FloatToText3(a.x) == FloatToText3(b.x) && FloatToText3(a.y) == FloatToText3(b.y)
                        && FloatToText3(b.z - a.z) == FloatToText3(dz);
            }
            if (shift)
                what = tr("tutti i vertici spostati in quota di ") + FloatToText3(dz) + tr(" dopo la generazione");
        }
    }
    // Passing both texts to one arg call replaces them together, so a "%2" inside the model's name
    // is left as it is.
    return tr("Il modello 3D \"%1\" salvato è stato generato da un'altra sagoma: %2.").arg(model, what) + u'\n'
           + tr("Il volume sarebbe quello del modello generato allora (%1), non della sagoma attuale: generarlo di nuovo con "
                "\"Genera modello di progetto\".")
                 .arg(parametersText(check.then));
}

} // namespace terrain
