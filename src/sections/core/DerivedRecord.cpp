// What a result derived from the sections was made from, and its check.
#include "sections/core/DerivedRecord.h"

#include "alignment/core/AxesList.h"
#include "alignment/core/GradeLines.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/folders.h"
#include "sections/core/MountedLevels.h"
#include "sections/core/QuantityBill.h"
#include "sections/core/RoadTemplate.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionRoadData.h"
#include "sections/core/SectionsList.h"
#include "sections/core/SectionsStore.h"
#include "sections/core/TrenchTemplate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <map>

using drawing::TranslateText;
using foundation::TBigIniFile;
using foundation::TSectionRecord;

namespace sections {

namespace {

const QString kPrefix = QStringLiteral("ORIGINE_@");

QString number3(const QString &text);

QString mountKey(int layer)
{
    return QStringLiteral("MONTAGGIO@") + QString::number(layer);
}
QString modelKey(int layer)
{
    return QStringLiteral("DTM@") + QString::number(layer);
}
QString modelLineKey(int layer)
{
    return QStringLiteral("DTMLINEA@") + QString::number(layer);
}
QString modelFileKey(int layer)
{
    return QStringLiteral("DTMFILE@") + QString::number(layer);
}
QString modelTraceKey(int layer)
{
    return QStringLiteral("DTMTRACCIA@") + QString::number(layer);
}
QString modelTakenKey(int layer)
{
    return QStringLiteral("DTMPRESO@") + QString::number(layer);
}
QString modelMethodKey(int layer)
{
    return QStringLiteral("DTMMETODO@") + QString::number(layer);
}

TModelGroundProbe &groundProbe()
{
    static TModelGroundProbe probe;
    return probe;
}

// The trace a ground is taken along: its ends and the origin's offset on it.
QString traceText(const TSectionRecord &r)
{
    return QStringList{foundation::FloatToText3(r.E1), foundation::FloatToText3(r.N1), foundation::FloatToText3(r.E2),
                       foundation::FloatToText3(r.N2), foundation::FloatToText3(r.Origin)}
        .join(u',');
}

// A model recorded beside or away from the sections file: relative to its folder, so a project
// folder moved or copied finds its own model (and never the old copy's); a record of before
// (an absolute path) is read as it is.
QString modelPathOf(const QString &sectionsFile, const QString &recorded)
{
    if (recorded.isEmpty() || QFileInfo(recorded).isAbsolute())
        return recorded;
    return QDir::cleanPath(QFileInfo(sectionsFile).absolutePath() + u'/' + recorded);
}

// A trench template entry of the archive beside the sections file as it holds it now; "-" for a
// section without one, empty when the entry is not there.
QString trenchTemplateDigest(const QString &sectionsFile, const QString &family, int number)
{
    if (family.trimmed().compare(QStringLiteral("SCAVO_RETI"), Qt::CaseInsensitive) != 0 || number <= 0)
        return QStringLiteral("-");
    const QString archive = platform::findFileCaseless(platform::changeFileExt(sectionsFile, QStringLiteral(".SXP")));
    if (archive.isEmpty())
        return {};
    TBigIniFile ini(archive);
    if (!TTrenchTemplate::Exists(ini, number))
        return {};
    // Every value as the computation reads it: a template saved again with the same values (or
    // its keys in another order, or another spelling of a number) is the same template.
    const TTrenchTemplate t = TTrenchTemplate::Read(ini, number);
    QStringList text;
    for (int i = 0; i < kTrenchKeyCount; ++i)
        text << t.StoredText(i);
    return TDerivedRecord::Digest(text.join(u'\n'));
}

QString number3(const QString &text)
{
    double v = 0.0;
    return foundation::TryTextToFloat(text.trimmed(), v) ? foundation::FloatToText3(v) : text.trimmed();
}

// The points of a stored layer as offset and level, to the file's three decimals: the same line
// reads the same however its numbers were written.
QString lineText(TBigIniFile &ini, const QString &section)
{
    const int count = ini.ReadInteger(section, QStringLiteral("NUMERO"), 0);
    QStringList points;
    for (int i = 1; i <= count; ++i)
        points << number3(ini.ReadString(section, QStringLiteral("PROG@") + QString::number(i), QString())) + u','
                      + number3(ini.ReadString(section, QStringLiteral("QUOTA@") + QString::number(i), QString()));
    return points.join(u';');
}

QString layerSection(const TSectionEditor &editor, int layer, int code)
{
    return editor.LayerName(layer) + QString::number(code);
}

QString templateText(const TRoadTemplate &t)
{
    // Every value the mounting reads; the axis the window last offered it for is none of them.
    QStringList texts;
    for (int i = 1; i < kTemplateKeyCount; ++i)
        if (TemplateKeys()[static_cast<std::size_t>(i)].control != EControl::AxisList)
            texts << QString::number(i) + u':' + t.StoredText(i);
    return texts.join(u'|');
}

QString crossfallText(TBigIniFile &ini, const TSectionRecord &record)
{
    const TSectionRoadData road = ReadRoadDataFrom(ini, RoadDataSectionOf(record));
    return QStringList{foundation::FloatToText3(road.LeftCrossfall), foundation::FloatToText3(road.RightCrossfall),
                       foundation::FloatToText3(road.LeftWidening), foundation::FloatToText3(road.RightWidening)}
        .join(u',');
}

QString gradeText(const TSectionEditor &editor, const TSectionRecord &record, int layer)
{
    if (record.Axis.trimmed().isEmpty())
        return QStringLiteral("-");
    TBigIniFile grades(GradeLinesFileOf(editor.SectionsFile()));
    const alignment::TStoredGradeLevel g =
        alignment::StoredGradeLevelAt(grades, record.Axis.trimmed(), editor.LayerName(layer), record.Progressive);
    return g.exists && g.reached ? foundation::FloatToText3(g.level) : QStringLiteral("-");
}

// The template entry as the archive beside the sections file holds it now; empty when gone.
QString archivedTemplateDigest(const TSectionEditor &editor, int number)
{
    const QString archive = platform::findFileCaseless(platform::changeFileExt(editor.SectionsFile(), QStringLiteral(".SXP")));
    if (archive.isEmpty() || number <= 0)
        return {};
    TBigIniFile ini(archive);
    if (!TRoadTemplate::Exists(ini, number))
        return {};
    return TDerivedRecord::Digest(templateText(TRoadTemplate::Read(ini, number, nullptr)));
}

// "Q=..;L=..;P=..;T=..;G=.." as a map.
std::map<QString, QString> parts(const QString &text)
{
    std::map<QString, QString> out;
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0)
            out[part.left(eq)] = part.mid(eq + 1);
    }
    return out;
}

// The row of the file's sections list holding `code`: its section of the file ("SEZIONE" + row).
QString recordSectionOf(TBigIniFile &ini, int code)
{
    const int count = ini.ReadInteger(QStringLiteral("GENERALI"), QStringLiteral("NUMERO"), 0);
    for (int k = 1; k <= count; ++k) {
        const QString section = QStringLiteral("SEZIONE") + QString::number(k);
        if (ini.ReadInteger(section, QStringLiteral("CODICE"), 0) == code)
            return section;
    }
    return {};
}

// The trench template a run read for a section, as the run had it ("<number>:<digest>"), or "-"
// for none: the template's entry is checked later whatever the row says by then (a change of the
// row is the section's own).
QString usedTrenchTemplate(const QString &sectionsFile, const TSectionRecord &r)
{
    const QString digest = trenchTemplateDigest(sectionsFile, r.TemplateFamily, r.TemplateNumber);
    return digest == QStringLiteral("-") ? digest : QString::number(r.TemplateNumber) + u':' + digest;
}

// Whether the trench template entry a run recorded holds other values now (or is gone).
bool trenchTemplateChanged(const QString &sectionsFile, const QString &recorded)
{
    const qsizetype colon = recorded.indexOf(u':');
    if (colon <= 0)
        return false; // none, or a record of before
    return trenchTemplateDigest(sectionsFile, QStringLiteral("SCAVO_RETI"), recorded.left(colon).toInt()) != recorded.mid(colon + 1);
}

// Everything of a section a volumes run reads: its row (less its name and axis, which a rename
// changes), every layer and its road data. Not its records ("ORIGINE_@"): they are the program's
// bookkeeping of where the data came from, rewritten by a computation that gives the same data;
// a quantities record of before (`withRecords`) counted them, and is read as it was written.
QString sectionStateDigest(TBigIniFile &ini, const QStringList &layerNames, int code, bool withRecords = false)
{
    QStringList text;
    // Each key once, its number to three decimals, in key order; a key at its default (empty or
    // zero) counts as absent: a section saved again by the program reads the same.
    auto add = [&](const QString &section, const QStringList &leaveOut) {
        if (section.isEmpty())
            return;
        QStringList values;
        ini.ReadSectionValues(section, values);
        std::map<QString, QString> kept;
        for (const QString &v : values) {
            const qsizetype eq = v.indexOf(u'=');
            const QString key = (eq < 0 ? v : v.left(eq)).trimmed();
            const QString value = eq < 0 ? QString() : number3(v.mid(eq + 1));
            if (key.isEmpty() || leaveOut.contains(key, Qt::CaseInsensitive) || value.isEmpty() || value == QStringLiteral("0.000"))
                continue;
            kept[key.toUpper()] = value;
        }
        text << QStringLiteral("[") + section.toUpper() + QStringLiteral("]");
        for (const auto &[key, value] : kept)
            text << key + u'=' + value;
    };
    add(recordSectionOf(ini, code), {QStringLiteral("SEZIONE"), QStringLiteral("Asse"), QStringLiteral("COMMENTO")});
    const QString c = QString::number(code);
    for (const QString &layer : layerNames)
        add(layer + c, {});
    add(QStringLiteral("EX_STRADALE_@") + c, {});
    if (withRecords)
        add(kPrefix + c, {});
    return TDerivedRecord::Digest(text.join(u'\n'));
}

} // namespace

// --- the section's check -----------------------------------------------------------------------

QStringList TSectionSourceCheck::Notes() const
{
    QStringList notes;
    auto add = [&notes](const char *text) { notes << TranslateText(QString::fromUtf8(text)); };
    if (noLevel)
        add("SEZIONE SENZA QUOTA DI PROGETTO");
    if (otherLevel && mountedLevel)
        notes << TranslateText(QStringLiteral("MONTATA SU QUOTA")) + u' ' + QString::number(*mountedLevel, 'f', 2);
    if (otherGrade)
        add("LIVELLETTA MODIFICATA DOPO IL MONTAGGIO");
    if (otherCrossfall)
        add("PENDENZE MODIFICATE DOPO IL MONTAGGIO");
    if (otherTemplate)
        add("SEZIONE TIPO MODIFICATA DOPO IL MONTAGGIO");
    if (otherGround)
        add("TERRENO MODIFICATO DOPO IL MONTAGGIO");
    if (modelChanged)
        add("MODELLO DTM DEL TERRENO MODIFICATO");
    if (modelGone)
        add("MODELLO DTM DEL TERRENO NON PIU' PRESENTE");
    if (otherTrace)
        add("TRACCIA DELLA SEZIONE MODIFICATA DOPO IL CALCOLO DA DTM");
    // A mounting of before the record (not known) is told by the boxes of the volumes,
    // "Computi" and the profile; a sheet notes only what is known not to match.
    return notes;
}

QString TDerivedRecord::SectionOf(int code)
{
    return kPrefix + QString::number(code);
}

QString TDerivedRecord::Prefix()
{
    return kPrefix;
}

QString TDerivedRecord::Digest(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString TDerivedRecord::FileDigest(const QString &path)
{
    // A model file can be large and a sheet run checks it once a section: read once for each
    // size and time of change.
    struct TCached {
        qint64 size = -1;
        QDateTime changed;
        QString digest;
        bool settled = false; // the file had not changed for a while when it was read
    };
    static QHash<QString, TCached> cache;
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    TCached &c = cache[info.absoluteFilePath()];
    // A file rewritten within the resolution of its time of change (the same size, the same
    // time) would pass for the one read: the digest is trusted again only when the file had
    // stood unchanged for a while before it was read.
    if (c.settled && c.size == info.size() && c.changed == info.lastModified() && !c.digest.isEmpty())
        return c.digest;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return {};
    c = {info.size(), info.lastModified(), QString::fromLatin1(hash.result().toHex().left(16)),
         info.lastModified().secsTo(QDateTime::currentDateTime()) > 2};
    return c.digest;
}

QString TDerivedRecord::TemplateDigest(const TRoadTemplate &used)
{
    return Digest(templateText(used));
}

void TDerivedRecord::RecordMounting(TSectionEditor &editor, int layer, const QString &usedTemplate)
{
    TSectionsStore *store = editor.Store();
    const TSectionRecord &record = editor.GetSection();
    if (!store || record.Code <= 0 || layer <= 0)
        return;
    TBigIniFile &ini = store->Ini();
    const QString text = QStringLiteral("Q=") + foundation::FloatToText3(foundation::SectionLevelByIndex(layer, record))
                         + QStringLiteral(";L=") + gradeText(editor, record, layer) + QStringLiteral(";P=") + crossfallText(ini, record)
                         + QStringLiteral(";T=") + usedTemplate + QStringLiteral(";G=")
                         + Digest(lineText(ini, layerSection(editor, 0, record.Code)));
    ini.WriteString(SectionOf(record.Code), mountKey(layer), text);
}

void TDerivedRecord::SetModelGroundProbe(TModelGroundProbe probe)
{
    groundProbe() = std::move(probe);
}

QString TDerivedRecord::GroundDigest(const foundation::TlistSezione &line)
{
    QStringList points;
    for (int i = 1; i <= line.count(); ++i) {
        foundation::TSectionPoint p;
        line.GetItem(i, p);
        points << foundation::FloatToText3(p.progressive) + u',' + foundation::FloatToText3(p.elevation);
    }
    return Digest(points.join(u';'));
}

void TDerivedRecord::RecordGroundFromModel(TSectionEditor &editor, int layer, const QString &modelFile, const TModelGround &taken)
{
    TSectionsStore *store = editor.Store();
    const TSectionRecord &record = editor.GetSection();
    if (!store || record.Code <= 0 || layer < 0 || layer >= editor.LayerCount())
        return;
    TBigIniFile &ini = store->Ini();
    const QString section = SectionOf(record.Code);
    const QString digest = FileDigest(modelFile);
    for (const QString &key : {modelTraceKey(layer), modelTakenKey(layer), modelMethodKey(layer)})
        if (!ini.ReadString(section, key, QString()).isEmpty())
            ini.WriteString(section, key, QString());
    if (digest.isEmpty()) {
        // A model that cannot be read back leaves nothing to check against.
        ini.WriteString(section, modelKey(layer), QString());
        return;
    }
    ini.WriteString(section, modelKey(layer), digest);
    ini.WriteString(section, modelLineKey(layer), Digest(lineText(ini, layerSection(editor, layer, record.Code))));
    ini.WriteString(section, modelTraceKey(layer), Digest(traceText(record)));
    if (!taken.lineDigest.isEmpty()) {
        ini.WriteString(section, modelTakenKey(layer), taken.lineDigest);
        ini.WriteString(section, modelMethodKey(layer),
                        QString::number(taken.method) + u',' + foundation::FloatToText3(taken.tolerance));
    }
    // Relative to the sections file's folder, whether beside it or in another project's: the
    // project may move.
    const QString folder = QFileInfo(editor.SectionsFile()).absolutePath();
    ini.WriteString(section, modelFileKey(layer), QDir(folder).relativeFilePath(QFileInfo(modelFile).absoluteFilePath()));
}

TSectionSourceCheck TDerivedRecord::CheckSection(const TSectionEditor &editor, int layer)
{
    TSectionSourceCheck check;
    TSectionsStore *store = editor.Store();
    const TSectionRecord &record = editor.GetSection();
    if (!store || record.Code <= 0 || layer < 0 || layer >= editor.LayerCount())
        return check;
    TBigIniFile &ini = store->Ini();
    const QString own = SectionOf(record.Code);

    if (layer > 0) {
        TBigIniFile grades(GradeLinesFileOf(editor.SectionsFile()));
        if (!HasLayerLevel(record, layer, editor.LayerName(layer), grades)) {
            check.noLevel = true;
            return check;
        }
        check.notMounted = ini.ReadInteger(layerSection(editor, layer, record.Code), QStringLiteral("NUMERO"), 0) < 2;
        const QString level = foundation::FloatToText3(foundation::SectionLevelByIndex(layer, record));
        const QString mounted = ini.ReadString(own, mountKey(layer), QString()).trimmed();
        if (!mounted.isEmpty()) {
            const std::map<QString, QString> p = parts(mounted);
            auto at = [&p](const char *key) {
                const auto it = p.find(QString::fromLatin1(key));
                return it == p.end() ? QString() : it->second;
            };
            double was = 0.0;
            if (foundation::TryTextToFloat(at("Q"), was))
                check.mountedLevel = was;
            check.otherLevel = at("Q") != level;
            // A grade line changed and saved moves the level too: told once, as the level.
            check.otherGrade = !check.otherLevel && at("L") != gradeText(editor, record, layer);
            check.otherCrossfall = at("P") != crossfallText(ini, record);
            check.otherTemplate = at("T") != archivedTemplateDigest(editor, record.TemplateNumber);
            check.otherGround = at("G") != Digest(lineText(ini, layerSection(editor, 0, record.Code)));
        } else {
            // Mounted before the whole record was kept: its level, when kept, is all there is.
            double was = 0.0;
            const QString road = RoadDataSectionOf(record);
            if (ReadMountedLevel(ini, road, layer, was)) {
                check.mountedLevel = was;
                check.otherLevel = foundation::FloatToText3(was) != level;
                check.notKnown = true;
            } else if (!road.isEmpty() && ReadRoadDataFrom(ini, road).Exists) {
                check.notKnown = true;
            }
        }
    }
    // The ground (and the layer itself) taken from a terrain model: the model as it is now,
    // while the line is still the one taken (a line corrected by hand since is the user's).
    for (const int l : {0, layer}) {
        if (l == 0 && layer == 0 && (check.modelChanged || check.modelGone))
            break;
        const QString digest = ini.ReadString(own, modelKey(l), QString()).trimmed();
        if (digest.isEmpty()
            || ini.ReadString(own, modelLineKey(l), QString()).trimmed() != Digest(lineText(ini, layerSection(editor, l, record.Code))))
            continue;
        // Taken along another trace than the section's now: the line is no longer its ground.
        if (const QString trace = ini.ReadString(own, modelTraceKey(l), QString()).trimmed();
            !trace.isEmpty() && trace != Digest(traceText(record))) {
            check.otherTrace = true;
            continue;
        }
        const QString file = modelPathOf(editor.SectionsFile(), ini.ReadString(own, modelFileKey(l), QString()).trimmed());
        const QString now = FileDigest(file);
        if (now.isEmpty()) {
            check.modelGone = true;
            continue;
        }
        if (now == digest)
            continue;
        // The model changed: the section holds what it used, its ground along the trace, unless
        // that changed. Method 2 follows constraints the stored model does not hold: the whole
        // model counts there.
        const QString taken = ini.ReadString(own, modelTakenKey(l), QString()).trimmed();
        const QStringList how = ini.ReadString(own, modelMethodKey(l), QString()).split(u',');
        std::optional<QString> along;
        if (!taken.isEmpty() && groundProbe() && how.size() == 2 && how[0].trimmed() != QStringLiteral("2"))
            along = groundProbe()(file, record, how[0].toInt(), foundation::TextToFloat(how[1]));
        if (!along || *along != taken)
            check.modelChanged = true;
    }
    return check;
}

// --- the quantities ----------------------------------------------------------------------------

QString TDerivedRecord::QuantitiesRecordFile(const QString &quantitiesFile)
{
    return platform::changeFileExt(quantitiesFile, QStringLiteral(".COMPUTIORIGINE"));
}

QStringList TDerivedRecord::QuantitiesRecord(TSectionEditor &editor, const std::vector<TSectionRecord> &sections, const QString &axis)
{
    TSectionsStore *store = editor.Store();
    if (!store)
        return {};
    QStringList layers;
    for (int l = 0; l < editor.LayerCount(); ++l)
        layers << editor.LayerName(l);
    // VERSIONE 2: the sections' states without their records.
    QStringList lines{QStringLiteral("[COMPUTO]"), QStringLiteral("VERSIONE=2"), QStringLiteral("ASSE=") + axis,
                      QStringLiteral("STRATI=") + layers.join(u'|'),
                      QStringLiteral("NUMERO=") + QString::number(sections.size())};
    int i = 0;
    for (const TSectionRecord &r : sections) {
        const QString n = QString::number(++i);
        lines << QStringLiteral("CODICE@") + n + u'=' + QString::number(r.Code) << QStringLiteral("NOME@") + n + u'=' + r.Name
              << QStringLiteral("STATO@") + n + u'=' + sectionStateDigest(store->Ini(), layers, r.Code)
              << QStringLiteral("SAGOMA@") + n + u'=' + usedTrenchTemplate(editor.SectionsFile(), r);
    }
    return lines;
}

QString TDerivedRecord::CheckQuantities(const TQuantitiesFile &file, const QString &sectionsFile)
{
    const QString recordFile = platform::findFileCaseless(QuantitiesRecordFile(file.FileName()));
    const QStringList stretchNames = StretchSectionNames(file);
    const bool sectionsExist = !sectionsFile.isEmpty() && QFileInfo::exists(sectionsFile);

    QString axis;
    std::vector<int> codes;
    QStringList recordedNames, states, recordedLayers, trenchTemplates;
    bool statesWithRecords = false;
    if (!recordFile.isEmpty()) {
        TBigIniFile record(recordFile);
        const QString c = QStringLiteral("COMPUTO");
        statesWithRecords = record.ReadInteger(c, QStringLiteral("VERSIONE"), 1) < 2;
        axis = record.ReadString(c, QStringLiteral("ASSE"), QString()).trimmed();
        recordedLayers = record.ReadString(c, QStringLiteral("STRATI"), QString()).split(u'|');
        const int n = record.ReadInteger(c, QStringLiteral("NUMERO"), 0);
        for (int i = 1; i <= n; ++i) {
            const QString k = QString::number(i);
            codes.push_back(record.ReadInteger(c, QStringLiteral("CODICE@") + k, 0));
            recordedNames << record.ReadString(c, QStringLiteral("NOME@") + k, QString());
            states << record.ReadString(c, QStringLiteral("STATO@") + k, QString()).trimmed();
            trenchTemplates << record.ReadString(c, QStringLiteral("SAGOMA@") + k, QString()).trimmed();
        }
    }
    if (!sectionsExist) {
        if (codes.empty())
            return {};
        return TranslateText(QStringLiteral("Il computo non corrisponde alle sezioni attuali dell'asse")) + QStringLiteral(" : ") + axis
               + QStringLiteral("\r\n") + TranslateText(QStringLiteral("Il file delle sezioni da cui è stato calcolato non esiste più"));
    }

    TSectionsList list;
    list.ResetForFile(sectionsFile, true);
    list.LoadSections();
    std::vector<TSectionRecord> rows;
    for (int row = 1; row <= list.SectionCount(); ++row)
        rows.push_back(list.GetSectionRow(row));
    // The axis is where the recorded sections stand now (a renamed axis keeps its sections'
    // codes); without a record, the one whose sections the stretches name.
    for (const int code : codes)
        if (const auto at = std::find_if(rows.begin(), rows.end(), [code](const TSectionRecord &r) { return r.Code == code; });
            at != rows.end() && !at->Axis.trimmed().isEmpty()) {
            axis = at->Axis.trimmed();
            break;
        }
    if (codes.empty())
        for (const TSectionRecord &r : rows)
            if (stretchNames.contains(r.Name) && !r.Axis.trimmed().isEmpty()) {
                axis = r.Axis.trimmed();
                break;
            }
    if (axis.isEmpty()) {
        list.ResetForFile(QString(), true);
        return {};
    }
    // A trench axis's quantities come from its sections' layers and trench templates, not from
    // mounted road templates: its sections are checked against the run, its templates against the
    // entries the run read.
    bool trench = false;
    alignment::TAxesList axes;
    if (const QString pol = platform::findFileCaseless(platform::changeFileExt(sectionsFile, QStringLiteral(".POL"))); !pol.isEmpty())
        axes.Load(pol);
    for (int row = 1; row <= axes.Count(); ++row)
        if (const alignment::TAxisRecord a = axes.GetAxisRow(row); a.name.trimmed().compare(axis, Qt::CaseInsensitive) == 0 && a.kind == 2)
            trench = true;

    QStringList gone, changed, otherTrench;
    std::vector<int> unchanged; // codes of the sections the run read as they stand now
    if (!codes.empty()) {
        const std::shared_ptr<TSectionsStore> store = TSectionsStore::Acquire(sectionsFile);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const int at = static_cast<int>(i);
            const auto found = std::find_if(rows.begin(), rows.end(), [&](const TSectionRecord &r) { return r.Code == codes[i]; });
            if (found == rows.end()) {
                gone << recordedNames.value(at);
                continue;
            }
            if (!store || sectionStateDigest(store->Ini(), recordedLayers, codes[i], statesWithRecords) != states.value(at))
                changed << found->Name;
            else
                unchanged.push_back(codes[i]);
            if (trenchTemplateChanged(sectionsFile, trenchTemplates.value(at)))
                otherTrench << found->Name;
        }
    }

    std::vector<TSectionRecord> sections;
    for (const TSectionRecord &r : rows)
        if (r.Axis.trimmed().compare(axis, Qt::CaseInsensitive) == 0)
            sections.push_back(r);
    TMountCheck check;
    QStringList later;
    if (trench) {
        for (const TSectionRecord &r : sections)
            if (!codes.empty() && std::find(codes.begin(), codes.end(), r.Code) == codes.end())
                later << r.Name;
    } else {
        TSectionEditor editor;
        // The layers as the project names them (the window's layer menu does it for the editor the
        // windows share).
        editor.SetLayerMenu(list.LayerNames(), 0);
        editor.ResetForFile(sectionsFile, true, false);
        check = CheckMountedSections(editor, sections, 1);
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const bool inRun = codes.empty() ? stretchNames.contains(sections[i].Name)
                                             : std::find(codes.begin(), codes.end(), sections[i].Code) != codes.end();
            if (check.hasLevel[i] && !inRun)
                later << sections[i].Name;
        }
        editor.ResetForFile(QString(), true, false);
        // A section mounted before its mounting was recorded is not known to match it; the run
        // that read it as it stands now computed what it holds, and was asked about it then.
        for (const TSectionRecord &r : sections)
            if (std::find(unchanged.begin(), unchanged.end(), r.Code) != unchanged.end())
                check.notKnown.removeAll(r.Name);
    }
    list.ResetForFile(QString(), true);

    const bool notKnown = codes.empty() && !stretchNames.isEmpty();
    if (check.Matches() && check.notKnown.isEmpty() && later.isEmpty() && gone.isEmpty() && changed.isEmpty() && otherTrench.isEmpty()
        && !notKnown)
        return {};
    QStringList lines{TranslateText(QStringLiteral("Il computo non corrisponde alle sezioni attuali dell'asse")) + QStringLiteral(" : ") + axis};
    if (!check.Matches() || !check.notKnown.isEmpty()) {
        TMountCheck told = check;
        told.noLevel.clear(); // the run left them out already
        if (const QString text = MountCheckText(told); !text.isEmpty())
            lines << text;
    }
    if (!changed.isEmpty())
        lines << TranslateText(QStringLiteral("Sezioni modificate dopo il calcolo dei volumi")) + QStringLiteral(" : ")
                     + changed.join(QStringLiteral(", "));
    if (!otherTrench.isEmpty())
        lines << TranslateText(QStringLiteral("Sezioni con una sezione tipo scavo reti modificata dopo il calcolo")) + QStringLiteral(" : ")
                     + otherTrench.join(QStringLiteral(", "));
    if (!gone.isEmpty())
        lines << TranslateText(QStringLiteral("Sezioni eliminate dopo il calcolo dei volumi")) + QStringLiteral(" : ")
                     + gone.join(QStringLiteral(", "));
    if (!later.isEmpty())
        lines << TranslateText(QStringLiteral("Sezioni non comprese nel computo")) + QStringLiteral(" : ") + later.join(QStringLiteral(", "));
    if (notKnown)
        lines << TranslateText(QStringLiteral("Il computo non registra le sezioni da cui è stato calcolato: non è noto se corrisponda a quelle attuali."));
    lines << TranslateText(QStringLiteral("Eseguire di nuovo il montaggio delle sezioni e il calcolo dei volumi."));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace sections
