// Trench templates of the project's template archive (.SXP): one section "SCAVO_RETI@" + n each,
// the trench they describe at one section (levels, widths, the seven filling layers), its
// drawing as plain items and the quantity items of one metre of trench.
#pragma once

#include "sections/core/QuantityItem.h"
#include "sections/core/SectionDrawing.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace foundation {
class TBigIniFile;
}

namespace sections {

enum class ETrenchKeyKind : std::uint8_t {
    Flag, // "0" / "1"
    Real, // 3 decimals
    Int,  // an index of a list
    Text, // written as typed
    Code, // price-list code, trimmed of blanks when written
};

struct TTrenchKey {
    const char *key;
    ETrenchKeyKind kind;
    const char *ifAbsent; // value taken when the key is missing or does not read
    const char *newValue; // value of a new template
    double minVal;        // range of the field; minVal == maxVal: any value
    double maxVal;
    const char *controlName; // the window's field
};

inline constexpr int kTrenchKeyCount = 35;
// Items 0..12 of a trench section; pair items follow.
inline constexpr int kTrenchFixedItems = 12;
inline constexpr int kTrenchManholeItem = 12;

const std::array<TTrenchKey, kTrenchKeyCount> &TrenchKeys();
int TrenchKeyIndex(const char *key);
QString TrenchTemplateSection(int number);

// The lists of the window whose index a key stores.
QStringList TrenchLevelReferences();  // "Fondo scavo", "Asse tubo", "Sopra Tubo", "Posa tubo"
QStringList ManholeKinds();           // "POZZETTO GENERICO"
QStringList ManholeTopLayers();       // "TERRENO ", "PROGETTO", "STRATO3" .. "STRATO9"
QStringList ManholeBottomLayers();    // "TERRENO ", "PROGETTO", "STRATO2" .. "STRATO9"
QStringList BitumenUnits();           // "mq*cm", "mc"

class TTrenchTemplate
{
public:
    // Every key at its "if absent" value.
    TTrenchTemplate();
    // Every key at its new-template value.
    static TTrenchTemplate NewTemplate();

    double Value(int index) const { return m_values[static_cast<std::size_t>(index)]; }
    const QString &Text(int index) const { return m_texts[static_cast<std::size_t>(index)]; }
    double Value(const char *key) const { return Value(TrenchKeyIndex(key)); }
    QString Text(const char *key) const { return Text(TrenchKeyIndex(key)); }
    bool Flag(const char *key) const { return Value(key) != 0.0; }
    int Int(const char *key) const { return static_cast<int>(Value(key)); }

    // A number is taken only inside the key's range, rounded to 3 decimals (flags to 0 / 1).
    bool SetValue(int index, double value);
    bool SetValue(const char *key, double value) { return SetValue(TrenchKeyIndex(key), value); }
    void SetText(int index, const QString &text) { m_texts[static_cast<std::size_t>(index)] = text; }
    void SetText(const char *key, const QString &text) { SetText(TrenchKeyIndex(key), text); }

    static bool Exists(foundation::TBigIniFile &ini, int number);
    // A missing or unreadable key gives its "if absent" value; a stored value its field refuses
    // gives the new-template value, so that a template never carries one read before it.
    static TTrenchTemplate Read(foundation::TBigIniFile &ini, int number);
    // Erases section n and writes the 35 keys in table order.
    void Write(foundation::TBigIniFile &ini, int number) const;
    QString StoredText(int index) const;

    // The item array of a section with `pairCount` layer pairs: m + 1 entries (m = 12, or
    // pairCount + 11 from two pairs on), codes 1..12 from the template, then the names of pairs
    // 1 .. pairCount - 1.
    TQuantityItems ItemCodes(int pairCount, const QStringList &pairNames) const;

    bool operator==(const TTrenchTemplate &other) const;
    bool operator!=(const TTrenchTemplate &other) const { return !(*this == other); }

private:
    std::array<double, kTrenchKeyCount> m_values{};
    std::array<QString, kTrenchKeyCount> m_texts;
};

// Layer indices of one pair of the project's settings; -1 names no layer.
struct TTrenchPair {
    int a = -1;
    int b = -1;
};

// What one section hands the template: the layer pairs with their names, the levels of the
// section's layers at the axis (index 0 the ground), the ground and the project level.
struct TTrenchContext {
    std::vector<TTrenchPair> pairs;
    QStringList names;
    std::vector<double> levels;
    double groundLevel = 0.0;
    double projectLevel = 0.0;
    int PairCount() const { return static_cast<int>(pairs.size()); }
};

struct TTrenchLayer {
    double topWidth = 0.0;
    double thickness = 0.0;
};

// The filling layers from the bottom.
enum ETrenchLayer { tlSand = 0, tlBackfill, tlSubBase, tlCemented, tlBase, tlBinder, tlWearing, tlCount };

struct TTrenchGeometry {
    double bottomLevel = 0.0;   // Zf
    double manholeDepth = 0.0;
    double pipeAxisLevel = 0.0;
    double pipeDiameter = 0.0;  // D
    double bottomWidth = 0.0;   // Bo
    double topWidth = 0.0;      // Bt
    double depth = 0.0;         // H
    std::array<TTrenchLayer, tlCount> layers{};
};

// Levels and widths of a template at a ground level G and a project level P.
double TrenchBottomLevel(const TTrenchTemplate &t, double projectLevel);
double ManholeBaseLevel(const TTrenchTemplate &t, double projectLevel);
double PipeBedLevel(const TTrenchTemplate &t, double projectLevel);
double TrenchDepth(const TTrenchTemplate &t, double groundLevel, double projectLevel);
double ManholeDepth(const TTrenchTemplate &t, double groundLevel, double projectLevel);
double StructureThickness(const TTrenchTemplate &t);
double LayerMeanWidth(const TTrenchTemplate &t, double thickness, double topWidth);
double WidthAtDepth(const TTrenchTemplate &t, double depth, double topWidth);

// False, with *message "Scavo insufficiente, controllare le quote progetto" (translated), when
// the trench is not deep enough for its layers; the geometry is then left alone.
bool ComputeTrenchGeometry(const TTrenchTemplate &t, const TTrenchContext &c, TTrenchGeometry &g, QString *message);

// The items of one metre of trench: the template's codes with quantities and formulas.
TQuantityItems TrenchQuantities(const TTrenchTemplate &t, const TTrenchContext &c, const TTrenchGeometry &g);

// The trench drawing as items: outline, pipe, layers with labels, inclination, dimensions and,
// outside preview, the list of the quantities above 0.001 (from `items`).
std::vector<TDrawItem> DrawTrench(const TTrenchTemplate &t, const TTrenchGeometry &g, const TQuantityItems &items,
                                  bool preview, double textHeight);

// The ground and project level of the preview: 100 and 100 - structure - Bo / 2.
void TrenchPreviewLevels(const TTrenchTemplate &t, double &groundLevel, double &projectLevel);

// The trench template worked at one section at a time, as the template window and the network
// quantities use it: the geometry of the last successful computation is kept, an insufficient
// depth raises the error flag with its message.
class TTrenchCalculator
{
public:
    void SetTemplate(const TTrenchTemplate &t) { m_template = t; }
    const TTrenchTemplate &Template() const { return m_template; }
    void SetContext(TTrenchContext c) { m_context = std::move(c); }
    const TTrenchContext &Context() const { return m_context; }
    // True when the geometry could be computed.
    bool Compute();
    TQuantityItems SectionQuantities();
    const TTrenchGeometry &Geometry() const { return m_geometry; }
    int TakeErrorFlag();
    QString TakeMessages();
    void SetMessage(const QString &m) { m_message = m; }

private:
    TTrenchTemplate m_template;
    TTrenchContext m_context;
    TTrenchGeometry m_geometry;
    QString m_message;
    int m_error = 0;
};

} // namespace sections
