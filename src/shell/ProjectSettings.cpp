/*
 * Moves a project's settings between a TProjectSettings record and its settings file, one section
 * group at a time. The Default methods fill the record and write it out, the Load methods read it
 * back with a fallback for missing keys and limits on numbers, and the Save methods rebuild whole
 * sections from the record. Each method opens its own TBigIniFile, so a step's changes must reach
 * the disk before the next step opens the file. LoadAll gathers damage notes in m_damage and
 * reports them together, while the Save methods go through TSectionRewrite, which leaves an
 * unchanged file alone. SaveAll ends by storing two text listings in the project's archive.
 */
#include "shell/ProjectSettings.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/mie_routine.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace shell {

using drawing::TranslateText;
using foundation::TBigIniFile;

namespace {

// Section names are part of the file format and are shared by the writing and reading methods.
// Changing one makes the values already stored in existing projects read as missing, so the
// fallbacks would take their place.
const QString kGenerale = QStringLiteral("GENERALE");
const QString kCodici = QStringLiteral("CODICI");
const QString kDtm = QStringLiteral("DTM");
const QString kCurve = QStringLiteral("CURVE");
const QString kSezione = QStringLiteral("SEZIONE");
const QString kStrati = QStringLiteral("STRATI");
const QString kAree = QStringLiteral("AREASEZIONI");
const QString kProfili = QStringLiteral("PROFILI");
const QString kPlan = QStringLiteral("PLANIMETRIE");
const QString kVarie = QStringLiteral("VARIE");

// A rewrite of some sections of the settings file that writes the file only when their lines
// come out other than they were: settings saved as they stand leave the file as it is (its
// time too), while a key missing or spelled otherwise is written as the rest.
class TSectionRewrite
{
public:
    // Takes the snapshot of the sections, so it must be built before the first EraseSection or
    // Write call on them. Built later, it would compare the new lines with themselves and Update
    // would throw the changes away. It holds ini by reference, so ini has to be declared first and
    // outlive it.
    TSectionRewrite(TBigIniFile &ini, QStringList sections) : m_ini(ini), m_sections(std::move(sections)), m_before(lines()) {}
    void Update()
    {
        // The comparison covers only the sections named in the constructor, in line order. An edit
        // to a section left out of that list would be discarded whenever the listed ones come out
        // equal, so every section a method rewrites must be listed, as SaveSections does with its
        // three.
        if (lines() == m_before)
            m_ini.DiscardChanges();
        else
            m_ini.UpdateFile();
    }

private:
    // Copies the current lines of each section, in the order of m_sections, so that two calls can
    // be compared position by position.
    QList<QStringList> lines() const
    {
        QList<QStringList> out;
        for (const QString &section : m_sections) {
            // A section that does not exist gives a null pointer and is held as an empty list, so
            // an absent section and one without lines count as equal. The lines are copied by
            // value because the section is erased and refilled after the snapshot.
            const QStringList *held = m_ini.SectionLines(section);
            out << (held ? *held : QStringList());
        }
        return out;
    }

    // The order of these three members matters: m_before is initialised by lines(), which reads
    // m_ini and m_sections, and C++ initialises members in declaration order, whatever the order
    // in the constructor's list.
    TBigIniFile &m_ini;
    QStringList m_sections;
    QList<QStringList> m_before;
};

QString real3(double x)
{
    return foundation::FloatToText3(x);
}

// A real read as text with '.' (0 when it does not convert), offered to the field.
void readReal(TBigIniFile &ini, const QString &section, const QString &key, const QString &missing, TRealField &field)
{
    // The fallback text goes through the same conversion and range check as a stored value. When
    // Set refuses the number, the field keeps what it held before the load: text that does not
    // convert becomes 0, and a field whose minimum is above 0 then stays as it was.
    field.Set(foundation::TextToFloat(ini.ReadString(section, key, missing).trimmed()));
}

// A whole-number field of the dialog shown with no decimals: read as an integer, kept when in range.
void readRounded(TBigIniFile &ini, const QString &section, const QString &key, int missing, TRealField &field)
{
    // The integer still passes through Set, so a value outside the field's limits is refused and
    // the earlier one stays.
    field.Set(ini.ReadInteger(section, key, missing));
}

// Rounds halves away from zero, so 2.5 is written as 3. The result has no decimal part, which lets
// readRounded take it back as an integer.
QString rounded(const TRealField &f)
{
    return QString::number(static_cast<long long>(std::llround(f.value)));
}

QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Gives the 0-based position of the first layer with exactly this name, upper and lower case being
// distinct, or -1. With two layers of the same name the first is the one found, so a comparison
// stored by index then refers to that one.
int layerIndex(const QList<TLayerEntry> &layers, const QString &name)
{
    for (int i = 0; i < layers.size(); ++i)
        if (layers[i].name == name)
            return i;
    return -1;
}

} // namespace

// Answers false and leaves the value untouched when x is not finite or lies outside
// minVal..maxVal, both limits being accepted. Otherwise it stores x as it looks with the field's
// decimals: with cifre at 2, 0.254 is kept as 0.25. Callers that ignore the answer therefore rely
// on the earlier value still being usable.
bool TRealField::Set(double x)
{
    // The finite test has to be explicit, because a NaN compares false with both limits and would
    // otherwise pass.
    if (!std::isfinite(x) || x < minVal || x > maxVal)
        return false;
    // The field shows the value with its decimals and is read back from what it shows.
    value = foundation::TextToFloat(foundation::FloatToTextN(std::clamp(cifre, 0, 18), x));
    return true;
}

// Builds the starting table of 46 codes: 15 fixed ones, then 31 generated from descriptions. The
// initialisers follow the field order code, symbol, layer, description, the same order LoadCodes
// uses.
QList<TPointCode> TProjectSettings::DefaultCodeTable()
{
    QList<TPointCode> codes = {
        {QStringLiteral("PG"), QStringLiteral("PUNTO"), QStringLiteral("1"), QString()},
        {QStringLiteral("ST"), QStringLiteral("STAZIONE"), QStringLiteral("2"), QStringLiteral("STAZIONE")},
        {QStringLiteral("PF"), QStringLiteral("FIDUCIARIO"), QStringLiteral("3"), QStringLiteral("PUNTO FIDUCIALE")},
        {QStringLiteral("VT"), QStringLiteral("VERTICE"), QStringLiteral("3"), QStringLiteral("VERTICE")},
        {QStringLiteral("2D"), QStringLiteral("PUNTO2D"), QStringLiteral("3"), QStringLiteral("PUNTO2D")},
        {QStringLiteral("PIC"), QStringLiteral("PUNTO2D"), QStringLiteral("1"), QStringLiteral("PICCHETTO")},
        {QStringLiteral("FF"), QStringLiteral("PUNTO1"), QStringLiteral("3"), QStringLiteral("FILO FISSO")},
        {QStringLiteral("PG2"), QStringLiteral("PUNTO2"), QStringLiteral("1"), QStringLiteral("PUNTO2")},
        {QStringLiteral("PG3"), QStringLiteral("PUNTO3"), QStringLiteral("1"), QStringLiteral("PUNTO3")},
        {QStringLiteral("PG4"), QStringLiteral("PUNTO4"), QStringLiteral("1"), QStringLiteral("PUNTO4")},
        {QStringLiteral("NO"), QStringLiteral("NODO_HIDE"), QStringLiteral("1"), QStringLiteral("PUNTO INVISIBILE")},
        {QStringLiteral("CI1"), QStringLiteral("CIGLIO1"), QStringLiteral("3"), QStringLiteral("CIGLIO")},
        {QStringLiteral("CI2"), QStringLiteral("CIGLIO2"), QStringLiteral("3"), QStringLiteral("CIGLIO")},
        {QStringLiteral("CI3"), QStringLiteral("CIGLIO3"), QStringLiteral("3"), QStringLiteral("CIGLIO")},
        {QStringLiteral("SON"), QStringLiteral("SONDAGGIO"), QStringLiteral("6"), QStringLiteral("SONDAGGIO GEOLOGICO")},
    };
    // The position of a description decides its code, so inserting or moving an entry renumbers
    // those after it. Additions belong at the end if the existing codes are to keep their meaning.
    static const char *const kDescriptions[] = {
        "spig. fabbricato", "picch. in ferro", "Vertice Recinz.", "melo-cotogno", "Asse Tombino", "Palo Luce",
        "Asse Strada", "Cunetta Sx", "Cunetta Dx", "Asse Fosso", "testa muro", "piede muro", "testa scarpata",
        "piede scarpata", "confine", "torrente", "briglia", "testa-piede", "terreno", "marciapiede",
        "base traliccio", "cabina enel", "grata", "aiola", "spalla ponte", "vasca", "chiodo miniato",
        "guard-rail", "cancello", "albero", "binari"};
    int n = 1;
    // The first description becomes code "_1" and the last "_31"; all of them get the symbol PUNTO
    // and layer 1. In the table they follow the fixed codes, so "_1" sits at index 15 and is saved
    // with the key suffix 15.
    for (const char *d : kDescriptions)
        codes.append({QStringLiteral("_%1").arg(n++), QStringLiteral("PUNTO"), QStringLiteral("1"), QString::fromLatin1(d)});
    return codes;
}

// Refuses the four signs and the ASCII digits only; digits of other scripts are accepted.
bool TProjectSettings::IsRefusedLayerChar(QChar c)
{
    return c == u'+' || c == u',' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}

// Puts an underscore before a name that begins with SEZIONE, in capitals: "SEZIONE A" becomes
// "_SEZIONE A", while "Sezione A" stays. Applying it twice changes nothing more, since the result
// no longer begins with that word.
QString TProjectSettings::NormalizedLayerName(const QString &name)
{
    return name.startsWith(QStringLiteral("SEZIONE")) ? QStringLiteral("_") + name : name;
}

// --- new project ---------------------------------------------------------------------------

void TProjectSettingsFile::WriteNewProjectDefaults(TProjectSettings &s)
{
    // Comes first because it erases and restarts the general section. Each later step opens the
    // file again and adds its own sections to what the earlier ones have written.
    WriteNewGenerale(s);
    DefaultCodes(s);
    WriteDtmDefaults();
    DefaultContours(s);
    DefaultSections(s);
    DefaultProfiles(s);
    DefaultPlan(s);
    DefaultVarie(s);
}

// Marks the project as being of the current format with no upgrade waiting. Erasing the section
// also drops any RIGA lines stored there, and a later load reads those as empty.
void TProjectSettingsFile::WriteNewGenerale(TProjectSettings &s)
{
    s.version = TProjectSettings::kFormatVersion;
    s.readingsUpgradePending = false;
    TBigIniFile ini(FileName());
    ini.EraseSection(kGenerale);
    ini.WriteString(kGenerale, QStringLiteral("PROG@"), QStringLiteral("VIATRIX  2026"));
    ini.WriteInteger(kGenerale, QStringLiteral("VER@"), TProjectSettings::kFormatVersion);
    ini.UpdateFile();
}

void TProjectSettingsFile::DefaultCodes(TProjectSettings &s)
{
    s.symbolScale.Set(1);
    // The text has to be set together with the number, since SaveCodes stores the text and not
    // symbolScale.
    s.symbolScaleText = QStringLiteral("1.000");
    s.codes = TProjectSettings::DefaultCodeTable();
    SaveCodes(s);
}

// Sets only these two keys and does not erase the section, so other DTM keys survive. The values
// go straight to the file and not into the record, which is why no settings are passed.
void TProjectSettingsFile::WriteDtmDefaults()
{
    TBigIniFile ini(FileName());
    ini.WriteString(kDtm, QStringLiteral("RAGGIO@"), QStringLiteral("1000.0"));
    ini.WriteString(kDtm, QStringLiteral("ANGOLO@"), QStringLiteral("1"));
    ini.UpdateFile();
}

// These are the values of a new project. The fallbacks in LoadContours serve keys missing from an
// existing file and need not be equal to them, so a change here does not alter what older files
// load as.
void TProjectSettingsFile::DefaultContours(TProjectSettings &s)
{
    s.curveText.Set(0.2);
    s.isoCurve.Set(1);
    s.mainCurves = 5;
    s.labelDensity = 50;
    s.curveScale.Set(1000);
    s.volumeStep.Set(5);
    SaveContours(s);
}

void TProjectSettingsFile::DefaultSections(TProjectSettings &s)
{
    s.secText.Set(0.1);
    s.secScaleX.Set(200);
    s.secScaleY.Set(200);
    s.secRow.Set(0.75);
    s.secDigits.Set(2);
    s.secProgressives = false;
    s.secSheet.Set(20);
    s.secTowardsEnd = false;
    s.secWriteScale = true;
    s.secLevelKind = 0;
    // The layers must be filled before the comparison, which takes their names from positions 0
    // and 1. SaveSections then finds those names again and stores them as indexes.
    s.layers = {{TranslateText(QStringLiteral("TERRENO")), true, true}, {TranslateText(QStringLiteral("PROGETTO")), true, true}};
    s.comparisons = {{TranslateText(QStringLiteral("RAGGUAGLIO")), s.layers[0].name, s.layers[1].name}};
    SaveSections(s);
}

void TProjectSettingsFile::DefaultProfiles(TProjectSettings &s)
{
    s.profText.Set(0.1);
    s.profScaleX.Set(2000);
    s.profScaleY.Set(200);
    s.profRow.Set(0.75);
    s.profPage.Set(60);
    s.profExtraRow.clear();
    s.profDigits.Set(2);
    s.profDifferencesRow = false;
    s.profDrawDifferences = false;
    s.profStakesVertical = true;
    SaveProfiles(s);
}

void TProjectSettingsFile::DefaultPlan(TProjectSettings &s)
{
    s.planText.Set(0.2);
    s.planScale.Set(1000);
    s.plan3D = true;
    s.planDigits.Set(3);
    s.planWalls = true;
    s.planAxisStep.Set(10);
    SavePlan(s);
}

void TProjectSettingsFile::DefaultVarie(TProjectSettings &s)
{
    s.zenithMode = 0;
    s.acceptRepeatedPoints = false;
    SaveVarie(s);
}

// --- reading -------------------------------------------------------------------------------

void TProjectSettingsFile::LoadAll(TProjectSettings &s, const TSettingsEnvironment &env)
{
    // Starts from an empty list so that damage found in an earlier load is not reported again.
    m_damage.clear();
    LoadGenerale(s, env);
    LoadCodes(s);
    LoadContours(s);
    LoadSections(s);
    LoadProfiles(s);
    LoadPlan(s);
    LoadVarie(s);
    if (!m_damage.isEmpty() && env.warn) {
        // The same damage can be noted by more than one step, since each reads the file anew.
        // Duplicates go first, then at most 12 distinct entries are shown, which keeps the message
        // readable for a badly damaged file.
        m_damage.removeDuplicates();
        env.warn(TranslateText(QStringLiteral("Il file %1 è danneggiato: valori non validi ignorati")).arg(FileName())
                 + QStringLiteral("\r\n") + m_damage.mid(0, 12).join(QStringLiteral("\r\n")));
    }
}

// Reads the version and the five text lines, and deals with projects of older formats. A version
// below 4 gives a warning about the terrain model; one below 3 also needs its readings files
// upgraded, if a ".STZ" exists. So version 3 gets only the warning, version 2 can get both. Both
// callbacks in env may be empty, and nothing is written to the settings file here.
void TProjectSettingsFile::LoadGenerale(TProjectSettings &s, const TSettingsEnvironment &env)
{
    TBigIniFile ini(FileName());
    // A missing VER@ reads as 0, which counts as older than every version tested below.
    s.version = ini.ReadInteger(kGenerale, QStringLiteral("VER@"), 0);
    s.readingsUpgradePending = false;
    if (ini.DamagedText()) {
        // No older version wrote this: the settings file is damaged, and the user is told which.
        // What could be read stays; the rest takes the defaults, and nothing is upgraded.
        if (env.warn)
            env.warn(TranslateText(QStringLiteral("Il file delle impostazioni del progetto %1 è danneggiato: "
                                                  "vengono usati i valori predefiniti dove non è leggibile"))
                         .arg(ini.FileName()));
        // Asks again with -1 as the fallback, to tell a version that cannot be read from a stored
        // 0, which the first read leaves alike. Only a negative answer makes the project count as
        // current; a number that can still be read stays as the version.
        if (ini.ReadInteger(kGenerale, QStringLiteral("VER@"), -1) < 0)
            s.version = TProjectSettings::kFormatVersion;
    }
    const QString olderVersion = TranslateText(QStringLiteral("Progetto generato con una versione precedente del programma"));
    if (s.version < 4 && env.warn)
        env.warn(olderVersion + QStringLiteral("\r\n") + TranslateText(QStringLiteral("L eventuale modello del terreno (DTM) deve essere"))
                 + QStringLiteral("\r\n") + TranslateText(QStringLiteral("ricalcolato")));
    const QString stz = m_base + QStringLiteral(".STZ");
    if (s.version < 3 && QFileInfo::exists(stz)) {
        if (env.upgradeReadings) {
            // The version in the file is still the old one after this. It becomes current when
            // SaveGenerale next runs, because readingsUpgradePending is false.
            env.upgradeReadings(stz, env.cad);
            if (env.warn)
                env.warn(olderVersion + QStringLiteral("\r\n") + TranslateText(QStringLiteral("Eseguito adeguamento dati STAZIONI")));
        } else {
            // The readings files keep their old names: the version stays old, so the upgrade runs
            // the first time it can.
            s.readingsUpgradePending = true;
            if (env.warn)
                env.warn(olderVersion + QStringLiteral("\r\n")
                         + TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : ")
                         + TranslateText(QStringLiteral("Eseguito adeguamento dati STAZIONI")));
        }
    }
    // The keys are numbered from 1 and the array from 0, so lines[0] comes from RIGA1@.
    for (int i = 0; i < 5; ++i)
        s.lines[i] = ini.ReadString(kGenerale, QStringLiteral("RIGA%1@").arg(i + 1), QString());
}

// Replaces the whole code table with the one in the file. Here the key suffixes start at 0, unlike
// the layers and comparisons, which start at 1.
void TProjectSettingsFile::LoadCodes(TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    const int n = ini.ReadCount(kCodici);
    // The text is kept exactly as read, next to the number made from it. SaveCodes writes the text
    // back, so the stored spelling survives a load and save even when the number was refused by
    // the field.
    s.symbolScaleText = ini.ReadString(kCodici, QStringLiteral("DIMSIM@"), QStringLiteral("1.0"));
    s.symbolScale.Set(foundation::TextToFloat(s.symbolScaleText.trimmed()));
    s.codes.clear();
    for (int i = 0; i < n; ++i) {
        const QString k = QString::number(i);
        s.codes.append({ini.ReadString(kCodici, QStringLiteral("COD@") + k, QString()),
                        ini.ReadString(kCodici, QStringLiteral("SIM@") + k, QString()),
                        ini.ReadString(kCodici, QStringLiteral("LAY@") + k, QString()),
                        ini.ReadString(kCodici, QStringLiteral("DESCRIZIONE@") + k, QString())});
    }
    m_damage << ini.Damage();
}

void TProjectSettingsFile::LoadContours(TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    readReal(ini, kCurve, QStringLiteral("DIMTESTO@"), QStringLiteral("0.2"), s.curveText);
    readReal(ini, kCurve, QStringLiteral("ISOCURVE@"), QStringLiteral("1.0"), s.isoCurve);
    // Whole numbers out of range are pulled to the nearest limit, where the real fields refuse
    // them: 0 becomes 2 and 20000 becomes 10000. The density below is held in the same way between
    // 1 and 100.
    s.mainCurves = std::clamp(ini.ReadInteger(kCurve, QStringLiteral("CURVEPRINCIPALI@"), 5), 2, 10000);
    s.labelDensity = std::clamp(ini.ReadInteger(kCurve, QStringLiteral("DENSITAQUOTA@"), 50), 1, 100);
    readReal(ini, kCurve, QStringLiteral("SCALA@"), QStringLiteral("1000"), s.curveScale);
    readReal(ini, kCurve, QStringLiteral("PASSOVOLUME@"), QStringLiteral("1000"), s.volumeStep);
}

// Reads the section drawing values, then the layers, then the comparisons between layers. The
// order matters, because a comparison is stored as two indexes into the layer list and is turned
// into names here.
void TProjectSettingsFile::LoadSections(TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    readReal(ini, kSezione, QStringLiteral("DIMTESTO@"), QStringLiteral("0.25"), s.secText);
    readReal(ini, kSezione, QStringLiteral("SCALAX@"), QStringLiteral("1000"), s.secScaleX);
    readReal(ini, kSezione, QStringLiteral("SCALAY@"), QStringLiteral("100"), s.secScaleY);
    readReal(ini, kSezione, QStringLiteral("DIMRIGO@"), QStringLiteral("1.8"), s.secRow);
    readRounded(ini, kSezione, QStringLiteral("NCIFRE@"), 3, s.secDigits);
    s.secProgressives = ini.ReadBool(kSezione, QStringLiteral("FLAGPROGSEZ@"), false);
    readReal(ini, kSezione, QStringLiteral("HNETTAFOGLIO@"), QStringLiteral("20.0"), s.secSheet);
    s.secTowardsEnd = ini.ReadBool(kSezione, QStringLiteral("FLAGORIENTSEZ@"), false);
    s.secWriteScale = ini.ReadBool(kSezione, QStringLiteral("FLAGTRACCIASCALASEZ@"), true);
    const int kind = ini.ReadInteger(kSezione, QStringLiteral("TIPOSTAMPAQUOTESEZ@"), 0);
    // Any kind other than 0 and 1 is held as -1, and SaveSections writes that -1 as it stands.
    s.secLevelKind = (kind == 0 || kind == 1) ? kind : -1;

    s.layers.clear();
    const int n = ini.ReadCount(kStrati);
    for (int i = 1; i <= n; ++i) {
        const QString k = QString::number(i);
        // A layer whose name is missing is still added, under a name made from its number such as
        // STRATO3. Leaving it out would shift the layers after it and make the stored comparison
        // indexes point to the wrong ones.
        s.layers.append({ini.ReadString(kStrati, QStringLiteral("STRATO@") + k, QStringLiteral("STRATO") + k),
                         ini.ReadBool(kStrati, QStringLiteral("FLAGSEZTRASV@") + k, true),
                         ini.ReadBool(kStrati, QStringLiteral("FLAGPROFILI@") + k, true)});
    }
    s.comparisons.clear();
    const int count = s.layers.size();
    // Taken once the layer list is complete, as the count is captured by value.
    auto valid = [count](int i) { return i >= 0 && i < count; };
    const int m = ini.ReadCount(kAree);
    for (int k = 1; k <= m; ++k) {
        const QString key = QString::number(k);
        // The row keys start at 1 but the indexes they hold start at 0: RAFF_CAMPO21 holding 0
        // means the layer of STRATO@1. A missing index reads as -1 and fails the check, so the row
        // is skipped.
        const int first = ini.ReadInteger(kAree, QStringLiteral("RAFF_CAMPO2") + key, -1);
        const int second = ini.ReadInteger(kAree, QStringLiteral("RAFF_CAMPO3") + key, -1);
        if (!valid(first) || !valid(second))
            continue;
        s.comparisons.append({ini.ReadString(kAree, QStringLiteral("RAFF_CAMPO1") + key, QString()), s.layers[first].name,
                              s.layers[second].name});
    }
    m_damage << ini.Damage();
    // The default comparison is added only when the section counts no rows at all. Rows that were
    // present but skipped for a bad index do not bring it in.
    if (m == 0 && count >= 2)
        s.comparisons.append({TranslateText(QStringLiteral("RAGGUAGLIO")), s.layers[0].name, s.layers[1].name});
}

void TProjectSettingsFile::LoadProfiles(TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    readReal(ini, kProfili, QStringLiteral("DIMTESTO@"), QStringLiteral("0.25"), s.profText);
    readReal(ini, kProfili, QStringLiteral("SCALAX@"), QStringLiteral("1000"), s.profScaleX);
    readReal(ini, kProfili, QStringLiteral("SCALAY@"), QStringLiteral("100"), s.profScaleY);
    readReal(ini, kProfili, QStringLiteral("DIMRIGO@"), QStringLiteral("1.8"), s.profRow);
    readReal(ini, kProfili, QStringLiteral("HPAGINA@"), QStringLiteral("20.0"), s.profPage);
    // Cut to 25 characters here and again in SaveProfiles, so the limit holds for text that comes
    // from the file and for text set in the record.
    s.profExtraRow = ini.ReadString(kProfili, QStringLiteral("RIGASUPP@"), QString()).left(25);
    readRounded(ini, kProfili, QStringLiteral("NCIFRE@"), 3, s.profDigits);
    s.profDifferencesRow = ini.ReadBool(kProfili, QStringLiteral("FLAGDISLIVELLI@"), false);
    s.profDrawDifferences = ini.ReadBool(kProfili, QStringLiteral("FLAGTRACCIADISLIVELLI@"), false);
    s.profStakesVertical = ini.ReadBool(kProfili, QStringLiteral("FLAGPICCHETTIVERT@"), false);
}

void TProjectSettingsFile::LoadPlan(TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    readReal(ini, kPlan, QStringLiteral("DIMTESTO@"), QStringLiteral("0.2"), s.planText);
    readReal(ini, kPlan, QStringLiteral("SCALA@"), QStringLiteral("1000"), s.planScale);
    s.plan3D = ini.ReadBool(kPlan, QStringLiteral("FLAGTRACCIA3D@"), true);
    readRounded(ini, kPlan, QStringLiteral("NCIFREQUOTE@"), 3, s.planDigits);
    s.planWalls = ini.ReadBool(kPlan, QStringLiteral("FLAGTRACCIAMURI@"), true);
    readReal(ini, kPlan, QStringLiteral("PASSOPLANTRACCIA@"), QStringLiteral("10"), s.planAxisStep);
}

void TProjectSettingsFile::LoadVarie(TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    const int mode = ini.ReadInteger(kVarie, QStringLiteral("TIPOZENIT@"), 0);
    // Modes 0 to 5 are kept; anything else becomes -1, which SaveVarie takes as no mode to write.
    s.zenithMode = (mode >= 0 && mode <= 5) ? mode : -1;
    s.acceptRepeatedPoints = ini.ReadBool(kVarie, QStringLiteral("ACCETTAPUNTIRIPETUTI@"), false);
}

// --- writing -------------------------------------------------------------------------------

void TProjectSettingsFile::SaveAll(TProjectSettings &s)
{
    // The general section is stored first and the listings last. The listings are built from the
    // record and not read back from the file, so they show the values just given to the Save
    // methods.
    SaveGenerale(s);
    SaveCodes(s);
    SaveContours(s);
    SaveSections(s);
    SaveProfiles(s);
    SavePlan(s);
    SaveVarie(s);
    StoreListings(s);
}

void TProjectSettingsFile::SaveGenerale(const TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    TSectionRewrite rewrite(ini, {kGenerale});
    // Erasing first means that only the keys written below remain in the section. The Write calls
    // follow a fixed order, so unchanged settings produce the same lines again and the rewrite
    // leaves the file alone. The other Save methods work the same way.
    ini.EraseSection(kGenerale);
    ini.WriteString(kGenerale, QStringLiteral("PROG@"), QStringLiteral("VIATRIX  2026"));
    // A project whose readings files still wait for their upgrade keeps its old version.
    ini.WriteInteger(kGenerale, QStringLiteral("VER@"), s.readingsUpgradePending ? s.version : TProjectSettings::kFormatVersion);
    for (int i = 0; i < 5; ++i)
        ini.WriteString(kGenerale, QStringLiteral("RIGA%1@").arg(i + 1), s.lines[i]);
    rewrite.Update();
}

void TProjectSettingsFile::SaveCodes(const TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    TSectionRewrite rewrite(ini, {kCodici});
    ini.EraseSection(kCodici);
    // The count is stored beside the rows, whose suffixes run from 0 to NUM@ - 1. Because the
    // section was erased, a table that has become shorter leaves no old rows behind.
    ini.WriteInteger(kCodici, QStringLiteral("NUM@"), static_cast<int>(s.codes.size()));
    ini.WriteString(kCodici, QStringLiteral("DIMSIM@"), s.symbolScaleText);
    for (int i = 0; i < s.codes.size(); ++i) {
        const QString k = QString::number(i);
        ini.WriteString(kCodici, QStringLiteral("COD@") + k, s.codes[i].code);
        ini.WriteString(kCodici, QStringLiteral("SIM@") + k, s.codes[i].symbol);
        ini.WriteString(kCodici, QStringLiteral("LAY@") + k, s.codes[i].layer);
        ini.WriteString(kCodici, QStringLiteral("DESCRIZIONE@") + k, s.codes[i].description);
    }
    rewrite.Update();
}

void TProjectSettingsFile::SaveContours(const TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    TSectionRewrite rewrite(ini, {kCurve});
    ini.EraseSection(kCurve);
    ini.WriteString(kCurve, QStringLiteral("DIMTESTO@"), real3(s.curveText.value));
    ini.WriteString(kCurve, QStringLiteral("ISOCURVE@"), real3(s.isoCurve.value));
    ini.WriteInteger(kCurve, QStringLiteral("CURVEPRINCIPALI@"), s.mainCurves);
    ini.WriteInteger(kCurve, QStringLiteral("DENSITAQUOTA@"), s.labelDensity);
    ini.WriteString(kCurve, QStringLiteral("SCALA@"), real3(s.curveScale.value));
    ini.WriteString(kCurve, QStringLiteral("PASSOVOLUME@"), real3(s.volumeStep.value));
    rewrite.Update();
}

// Rewrites three sections as one unit, since the comparisons store positions in the layer list.
// All three are named in the rewrite, so a change in any of them causes the file to be written.
void TProjectSettingsFile::SaveSections(const TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    TSectionRewrite rewrite(ini, {kSezione, kStrati, kAree});
    ini.EraseSection(kSezione);
    ini.WriteString(kSezione, QStringLiteral("DIMTESTO@"), real3(s.secText.value));
    ini.WriteString(kSezione, QStringLiteral("SCALAX@"), real3(s.secScaleX.value));
    ini.WriteString(kSezione, QStringLiteral("SCALAY@"), real3(s.secScaleY.value));
    ini.WriteString(kSezione, QStringLiteral("DIMRIGO@"), real3(s.secRow.value));
    ini.WriteString(kSezione, QStringLiteral("NCIFRE@"), rounded(s.secDigits));
    ini.WriteString(kSezione, QStringLiteral("FLAGPROGSEZ@"), boolText(s.secProgressives));
    ini.WriteString(kSezione, QStringLiteral("HNETTAFOGLIO@"), real3(s.secSheet.value));
    ini.WriteString(kSezione, QStringLiteral("FLAGORIENTSEZ@"), boolText(s.secTowardsEnd));
    ini.WriteString(kSezione, QStringLiteral("FLAGTRACCIASCALASEZ@"), boolText(s.secWriteScale));
    ini.WriteInteger(kSezione, QStringLiteral("TIPOSTAMPAQUOTESEZ@"), s.secLevelKind);

    ini.EraseSection(kStrati);
    ini.WriteInteger(kStrati, QStringLiteral("NUM@"), static_cast<int>(s.layers.size()));
    for (int i = 0; i < s.layers.size(); ++i) {
        const QString k = QString::number(i + 1);
        ini.WriteString(kStrati, QStringLiteral("STRATO@") + k, s.layers[i].name);
        ini.WriteString(kStrati, QStringLiteral("FLAGSEZTRASV@") + k, boolText(s.layers[i].inSections));
        ini.WriteString(kStrati, QStringLiteral("FLAGPROFILI@") + k, boolText(s.layers[i].inProfiles));
    }

    ini.EraseSection(kAree);
    int k = 0;
    for (const TAreaComparison &c : s.comparisons) {
        // Names are turned back into 0-based indexes against the layers as they now stand, so a
        // reordered list gets fresh indexes. A comparison naming a layer that was removed or
        // renamed is not found and is left out.
        const int first = layerIndex(s.layers, c.initialLayer);
        const int second = layerIndex(s.layers, c.finalLayer);
        if (first < 0 || second < 0)
            continue;
        // Counts only the rows written, which keeps the suffixes without gaps: if the second of
        // three comparisons is dropped, the third is stored with suffix 2. This is also why NUM@
        // is written after the loop, when the number is known.
        ++k;
        const QString key = QString::number(k);
        ini.WriteString(kAree, QStringLiteral("RAFF_CAMPO1") + key, c.name);
        ini.WriteInteger(kAree, QStringLiteral("RAFF_CAMPO2") + key, first);
        ini.WriteInteger(kAree, QStringLiteral("RAFF_CAMPO3") + key, second);
    }
    ini.WriteInteger(kAree, QStringLiteral("NUM@"), k);
    rewrite.Update();
}

void TProjectSettingsFile::SaveProfiles(const TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    TSectionRewrite rewrite(ini, {kProfili});
    ini.EraseSection(kProfili);
    ini.WriteString(kProfili, QStringLiteral("DIMTESTO@"), real3(s.profText.value));
    ini.WriteString(kProfili, QStringLiteral("SCALAX@"), real3(s.profScaleX.value));
    ini.WriteString(kProfili, QStringLiteral("SCALAY@"), real3(s.profScaleY.value));
    ini.WriteString(kProfili, QStringLiteral("DIMRIGO@"), real3(s.profRow.value));
    ini.WriteString(kProfili, QStringLiteral("HPAGINA@"), real3(s.profPage.value));
    ini.WriteString(kProfili, QStringLiteral("RIGASUPP@"), s.profExtraRow.left(25));
    ini.WriteString(kProfili, QStringLiteral("NCIFRE@"), rounded(s.profDigits));
    ini.WriteString(kProfili, QStringLiteral("FLAGDISLIVELLI@"), boolText(s.profDifferencesRow));
    ini.WriteString(kProfili, QStringLiteral("FLAGTRACCIADISLIVELLI@"), boolText(s.profDrawDifferences));
    ini.WriteString(kProfili, QStringLiteral("FLAGPICCHETTIVERT@"), boolText(s.profStakesVertical));
    rewrite.Update();
}

void TProjectSettingsFile::SavePlan(const TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    TSectionRewrite rewrite(ini, {kPlan});
    ini.EraseSection(kPlan);
    ini.WriteString(kPlan, QStringLiteral("DIMTESTO@"), real3(s.planText.value));
    ini.WriteString(kPlan, QStringLiteral("SCALA@"), real3(s.planScale.value));
    ini.WriteString(kPlan, QStringLiteral("FLAGTRACCIA3D@"), boolText(s.plan3D));
    ini.WriteString(kPlan, QStringLiteral("NCIFREQUOTE@"), rounded(s.planDigits));
    ini.WriteString(kPlan, QStringLiteral("FLAGTRACCIAMURI@"), boolText(s.planWalls));
    ini.WriteString(kPlan, QStringLiteral("PASSOPLANTRACCIA@"), real3(s.planAxisStep.value));
    rewrite.Update();
}

void TProjectSettingsFile::SaveVarie(const TProjectSettings &s)
{
    TBigIniFile ini(FileName());
    TSectionRewrite rewrite(ini, {kVarie});
    ini.EraseSection(kVarie);
    // A mode of -1 leaves the key out, and since the section was erased the next load finds none
    // and takes 0. A stored 7, for example, loads as -1, is not written, and then reads as 0.
    if (s.zenithMode >= 0)
        ini.WriteInteger(kVarie, QStringLiteral("TIPOZENIT@"), s.zenithMode);
    ini.WriteString(kVarie, QStringLiteral("ACCETTAPUNTIRIPETUTI@"), boolText(s.acceptRepeatedPoints));
    rewrite.Update();
}

// Builds the text from the record alone, without touching the file. The labels are tied to
// positions in lines, so the order of the five entries must match the RIGA1@ to RIGA5@ keys.
QStringList TProjectSettingsFile::GeneralListing(const QString &base, const TProjectSettings &s)
{
    const QString sep = QStringLiteral(" : ");
    return {QStringLiteral("\t\t\t") + TranslateText(QStringLiteral("DATI GENERALI")),
            QStringLiteral(" "),
            QStringLiteral(" "),
            TranslateText(QStringLiteral("NOME FILE")) + sep + base,
            TranslateText(QStringLiteral("PROGETTO")) + sep + s.lines[0],
            TranslateText(QStringLiteral("DITTA")) + sep + s.lines[1],
            TranslateText(QStringLiteral("COMUNE")) + sep + s.lines[2],
            TranslateText(QStringLiteral("PROVINCIA")) + sep + s.lines[3],
            TranslateText(QStringLiteral("ANNOTAZIONI")) + sep + s.lines[4]};
}

// Columns are separated by tabs, and the doubled tab after the symbol matches the one in the
// heading. The row number starts at 0, the same number that SaveCodes uses as key suffix.
QStringList TProjectSettingsFile::CodesListing(const TProjectSettings &s)
{
    QStringList out{QStringLiteral("\t\t\t") + TranslateText(QStringLiteral("CODICI PUNTI")),
                    QStringLiteral("No\t") + TranslateText(QStringLiteral("Cod")) + u'\t' + TranslateText(QStringLiteral("SIMBOLO"))
                        + QStringLiteral("\t\tLAYER\t") + TranslateText(QStringLiteral("DESCRIZIONE"))};
    for (int i = 0; i < s.codes.size(); ++i) {
        const TPointCode &c = s.codes[i];
        out << QString::number(i) + u'\t' + c.code + u'\t' + c.symbol + QStringLiteral("\t\t") + c.layer + u'\t' + c.description;
    }
    return out;
}

// Stores both listings in the archive tied to the settings file name. The project has to be set
// before the archive is opened, and the archive is closed after the second document. The document
// titles are translated, so they depend on the language in use when saving.
void TProjectSettingsFile::StoreListings(const TProjectSettings &s)
{
    foundation::TListingArchive archive;
    archive.SetProject(FileName());
    archive.OpenArchive();
    archive.StoreDocument(TranslateText(QStringLiteral("DATI GENERALI")), GeneralListing(m_base, s));
    archive.StoreDocument(TranslateText(QStringLiteral("CODICI PUNTI")), CodesListing(s));
    archive.CloseArchive();
}

} // namespace shell
