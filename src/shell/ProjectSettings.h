// The project settings file (base + ".TOP"): the values the preferences dialog edits, how a new
// project gets them, how they are read back with their fallbacks and range checks, and how they
// are written section by section.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace kelvast {
class IComKelvast;
}

namespace shell {

// A real field of the dialog: a value outside [min, max] is refused and the field keeps what it
// had; a value taken is kept as the field shows it (rounded to its decimals).
struct TRealField {
    double value;
    double minVal;
    double maxVal;
    int cifre;

    bool Set(double x);
};

struct TPointCode {
    QString code;
    QString symbol;
    QString layer; // kept as text, as the list shows it
    QString description;
    bool operator==(const TPointCode &) const = default;
};

struct TLayerEntry {
    QString name;
    bool inSections = true;
    bool inProfiles = true;
    bool operator==(const TLayerEntry &) const = default;
};

// One row of the comparison grid: its name and the texts of its two layer cells.
struct TAreaComparison {
    QString name;
    QString initialLayer;
    QString finalLayer;
    bool operator==(const TAreaComparison &) const = default;
};

// Every value of the settings file that the preferences dialog holds, with the dialog's initial
// values (the ones a field keeps when the file offers nothing it accepts).
struct TProjectSettings {
    static constexpr int kFormatVersion = 26;
    static constexpr int kFixedCodes = 15;
    static constexpr int kFixedLayers = 2;

    // GENERALE
    std::array<QString, 5> lines;
    int version = 0; // as read; what SaveGenerale writes is decided by the upgrade rule
    bool readingsUpgradePending = false;

    // CODICI
    TRealField symbolScale{1, 0.0001, 10000000000.0, 3};
    QString symbolScaleText = QStringLiteral("1.000"); // as the field shows it
    QList<TPointCode> codes;

    // CURVE
    TRealField curveText{0.3, 0.01, 1000, 3};
    TRealField isoCurve{0.3, 0.01, 1000000, 3};
    int mainCurves = 5;   // 2..10000, clamped
    int labelDensity = 50; // 1..100, clamped
    TRealField curveScale{1000, 1, 1000000, 3};
    TRealField volumeStep{10, 0.1, 1000000, 3};

    // SEZIONE
    TRealField secText{0.3, 0.01, 1000, 3};
    TRealField secScaleX{1000, 1, 1000000, 3};
    TRealField secScaleY{100, 1, 1000000, 3};
    TRealField secRow{0.3, 0.1, 20, 3};
    TRealField secDigits{2, 0, 10, 0};
    bool secProgressives = false;
    TRealField secSheet{20, 10, 1000, 1};
    bool secTowardsEnd = false;
    bool secWriteScale = false;
    int secLevelKind = -1; // item of "Quote assolute" / "Quote relative al terreno"; -1 none

    // STRATI, AREASEZIONI
    QList<TLayerEntry> layers;
    QList<TAreaComparison> comparisons;

    // PROFILI
    TRealField profText{0.3, 0.01, 1000, 3};
    TRealField profScaleX{1000, 1, 1000000, 3};
    TRealField profScaleY{100, 1, 1000000, 3};
    TRealField profRow{0.3, 0.1, 20, 3};
    TRealField profPage{20, 10, 1000, 1};
    QString profExtraRow; // at most 25 characters
    TRealField profDigits{2, 0, 10, 0};
    bool profDifferencesRow = false;
    bool profDrawDifferences = false;
    bool profStakesVertical = false;

    // PLANIMETRIE
    TRealField planText{0.3, 0.01, 1000, 3};
    TRealField planScale{1000, 1, 1000000, 3};
    bool plan3D = true;
    TRealField planDigits{2, 0, 10, 0};
    bool planWalls = true;
    TRealField planAxisStep{10, 0, 10000, 3};

    // VARIE
    int zenithMode = -1; // 0..5; -1 when no mode is selected (the key is then not written)
    bool acceptRepeatedPoints = false;

    // The 46 point codes of a new project.
    static QList<TPointCode> DefaultCodeTable();
    // Characters a layer name may not hold.
    static bool IsRefusedLayerChar(QChar c);
    // A layer name as stored: one that begins with "SEZIONE" gets "_" in front.
    static QString NormalizedLayerName(const QString &name);
};

// What a reading of the settings file may have to tell the user or do on the side.
struct TSettingsEnvironment {
    // A warning box (OK) with the text; the default shows nothing.
    std::function<void(const QString &text)> warn;
    // Renames the readings files of a project's old ".STZ" (the stations editor's upgrade);
    // empty while no stations editor exists.
    std::function<void(const QString &stzFile, kelvast::IComKelvast *cad)> upgradeReadings;
    kelvast::IComKelvast *cad = nullptr;
};

// Readers and writers of the sections, each its own open-change-close cycle on the file.
class TProjectSettingsFile
{
public:
    explicit TProjectSettingsFile(QString baseName) : m_base(std::move(baseName)) {}

    QString FileName() const { return m_base + QStringLiteral(".TOP"); }
    const QString &BaseName() const { return m_base; }

    // A new project: every section with the new-project values, in the file's order.
    void WriteNewProjectDefaults(TProjectSettings &s);
    void LoadAll(TProjectSettings &s, const TSettingsEnvironment &env);
    // Every section, then the two listings in the project's listings archive.
    void SaveAll(TProjectSettings &s);

    void WriteNewGenerale(TProjectSettings &s);
    void DefaultCodes(TProjectSettings &s);
    void WriteDtmDefaults();
    void DefaultContours(TProjectSettings &s);
    void DefaultSections(TProjectSettings &s);
    void DefaultProfiles(TProjectSettings &s);
    void DefaultPlan(TProjectSettings &s);
    void DefaultVarie(TProjectSettings &s);

    void LoadGenerale(TProjectSettings &s, const TSettingsEnvironment &env);
    void LoadCodes(TProjectSettings &s);
    void LoadContours(TProjectSettings &s);
    void LoadSections(TProjectSettings &s);
    void LoadProfiles(TProjectSettings &s);
    void LoadPlan(TProjectSettings &s);
    void LoadVarie(TProjectSettings &s);

    void SaveGenerale(const TProjectSettings &s);
    void SaveCodes(const TProjectSettings &s);
    void SaveContours(const TProjectSettings &s);
    void SaveSections(const TProjectSettings &s);
    void SaveProfiles(const TProjectSettings &s);
    void SavePlan(const TProjectSettings &s);
    void SaveVarie(const TProjectSettings &s);
    void StoreListings(const TProjectSettings &s);

    // The listings as stored (titles and lines), for the archive and its tests.
    static QStringList GeneralListing(const QString &base, const TProjectSettings &s);
    static QStringList CodesListing(const TProjectSettings &s);

    // The refused values ("[section] key=text") of the last readings, for LoadAll's warning.
    const QStringList &Damage() const { return m_damage; }

private:
    QString m_base;
    QStringList m_damage;
};

} // namespace shell
