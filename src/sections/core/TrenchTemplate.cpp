// The trench template record, its geometry, quantities and drawing.
#include "sections/core/TrenchTemplate.h"
#include "sections/core/RoadTemplate.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using foundation::FloatToText2;
using foundation::FloatToText3;

namespace sections {

namespace {

using K = ETrenchKeyKind;

// Key, kind, if absent, new value, range, control. The order is the order of a written section.
constexpr std::array<TTrenchKey, kTrenchKeyCount> kTrenchKeys = {{
    {"FLAGESISTENZA", K::Flag, "0", "1", 0, 1, ""},
    {"LARGSCAVO", K::Real, "0", "0.6", 0, 10, "LARGSCAVO"},
    {"INCLINAZSCAVO", K::Real, "0", "0.2", 0, 10, "INCLINAZSCAVO"},
    {"DIAMETROTUBO1", K::Real, "0", "0.25", 0, 10, "edit_Dtubo"},
    {"POSIZ_QUOTA", K::Int, "0", "0", 0, 3, "POSIZ_QUOTA"},
    {"HUSURA", K::Real, "0", "0.03", 0, 1, "HUSURA"},
    {"HBINDER", K::Real, "0", "0.07", 0, 1, "HBINDER"},
    {"HBASE", K::Real, "0", "0.1", 0, 1, "HBASE"},
    {"HMISTOCEME", K::Real, "0", "0.15", 0, 1, "HMISTOCEME"},
    {"HFONDAZ", K::Real, "0", "0.2", 0, 1, "HFONDAZ"},
    {"HSABBIA_SUP", K::Real, "0", "0.1", 0, 1, "HSABBIA_SUP"},
    {"HSABBIA_INF", K::Real, "0", "0.1", 0, 1, "HSABBIA_INF"},
    {"FLAGVOLDIST3D", K::Flag, "0", "0", 0, 1, "ChecDistVolumi3D"},
    {"FLAGPOZZETTO", K::Flag, "0", "0", 0, 1, "FLAGPOZZETTO"},
    {"POZZETTO_A", K::Real, "1", "1", 0, 10, "edit_Pozzetto_A"},
    {"POZZETTO_B", K::Real, "1", "1", 0, 10, "edit_Pozzetto_B"},
    {"POZZETTO_Hf", K::Real, "0.8", "0.8", 0, 10, "POZZETTO_Hf"},
    {"POZZETTO_TIPO", K::Int, "0", "0", 0, 0, "Tipo_pozzetto"},
    {"POZZETTO_DESCRIZ", K::Text, "", "", 0, 0, "edit_DescrizPozz"},
    {"POZZETTO_STRATOTESTA", K::Int, "0", "0", 0, 8, "ListaStratoTesta"},
    {"POZZETTO_STRATOFONDO", K::Int, "1", "1", 0, 9, "ListaStratoFondo"},
    {"CAP_UM_BITUME", K::Int, "0", "0", 0, 1, "CAP_UM_BITUME"},
    {"CAP_USURA", K::Code, "", "Bitume0001", 0, 0, "CAP_USURA"},
    {"CAP_BINDER", K::Code, "", "Bitume0002", 0, 0, "CAP_BINDER"},
    {"CAP_BASE", K::Code, "", "Bitume0003", 0, 0, "CAP_BASE"},
    {"CAP_MISTOCEM", K::Code, "", "Misto0001", 0, 0, "CAP_MISTOCEM"},
    {"CAP_FONDAZ", K::Code, "", "Fondaz0001", 0, 0, "CAP_FONDAZ"},
    {"CAP_RINTERRO", K::Code, "", "Rinterro0001", 0, 0, "CAP_RINTERRO"},
    {"CAP_FLAG_COMPENSO", K::Flag, "1", "1", 0, 1, "CAP_FLAG_COMPENSO"},
    {"CAP_LETTOPOSA", K::Code, "", "LettoSabbia1", 0, 0, "CAP_LETTOPOSA"},
    {"CAP_SCAVO1", K::Code, "", "Scavo0001", 0, 0, "CAP_SCAVO1"},
    {"CAP_TAGLIO_PAV", K::Code, "", "Taglio0001", 0, 0, "CAP_TAGLIO_PAV"},
    {"CAP_TRASP_RIFIUTO", K::Code, "", "Rifiuto0001", 0, 0, "CAP_TRASP_RIFIUTO"},
    {"CAP_TUBO", K::Code, "", "Tubo0001", 0, 0, "CAP_TUBO"},
    {"CAP_POZZETTO1", K::Code, "", "Pozzetto0001", 0, 0, "CAP_POZZETTO1"},
}};

// Codes of items 1..12.
constexpr const char *kItemKeys[kTrenchFixedItems] = {"CAP_USURA",     "CAP_BINDER",    "CAP_BASE",       "CAP_MISTOCEM",
                                                      "CAP_FONDAZ",    "CAP_RINTERRO",  "CAP_LETTOPOSA",  "CAP_SCAVO1",
                                                      "CAP_TAGLIO_PAV", "CAP_TRASP_RIFIUTO", "CAP_TUBO", "CAP_POZZETTO1"};

bool isText(ETrenchKeyKind k)
{
    return k == K::Text || k == K::Code;
}

// Numbers of the key table are kept as text and parsed here with a decimal point whatever the
// system locale. Call it for Flag, Real and Int keys; an empty text would give 0.
double keyNumber(const char *text)
{
    return QString::fromLatin1(text).toDouble();
}

QString trenchText(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// Rounds to the thousandth. The last step turns a negative zero into plain 0: -0.0004 rounds to
// -0.0, which could otherwise be printed with a minus sign.
double trenchRound3(double v)
{
    const double r = std::round(v * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;
}

} // namespace

const std::array<TTrenchKey, kTrenchKeyCount> &TrenchKeys()
{
    return kTrenchKeys;
}

// Linear, case-sensitive search, so a key must be spelt exactly as in the table ("POZZETTO_Hf").
// An unknown key stops a build with asserts on; with asserts off it resolves to index 0, which is
// FLAGESISTENZA.
int TrenchKeyIndex(const char *key)
{
    for (int i = 0; i < kTrenchKeyCount; ++i)
        if (std::strcmp(kTrenchKeys[static_cast<std::size_t>(i)].key, key) == 0)
            return i;
    Q_ASSERT_X(false, "TrenchKeyIndex", key);
    return 0;
}

QString TrenchTemplateSection(int number)
{
    return QStringLiteral("SCAVO_RETI@") + QString::number(number);
}

// The position in this list is the value of POSIZ_QUOTA and selects the case in TrenchBottomLevel,
// so the order must not change without changing that switch.
QStringList TrenchLevelReferences()
{
    return {QStringLiteral("Fondo scavo"), QStringLiteral("Asse tubo"), QStringLiteral("Sopra Tubo"), QStringLiteral("Posa tubo")};
}

QStringList ManholeKinds()
{
    return {QStringLiteral("POZZETTO GENERICO")};
}

// STRATO2 is left out here, so a stored index means different layers in the two manhole lists: 2
// is STRATO3 at the top but STRATO2 at the bottom. The nine entries match the 0..8 range of
// POZZETTO_STRATOTESTA.
QStringList ManholeTopLayers()
{
    QStringList l{QStringLiteral("TERRENO "), QStringLiteral("PROGETTO")};
    for (int i = 3; i <= 9; ++i)
        l << QStringLiteral("STRATO") + QString::number(i);
    return l;
}

// Ten entries, matching the 0..9 range of POZZETTO_STRATOFONDO; a longer or shorter list needs the
// table's range changed with it.
QStringList ManholeBottomLayers()
{
    QStringList l{QStringLiteral("TERRENO "), QStringLiteral("PROGETTO")};
    for (int i = 2; i <= 9; ++i)
        l << QStringLiteral("STRATO") + QString::number(i);
    return l;
}

// Index 0 makes TrenchQuantities multiply the bitumen thicknesses by 100, index 1 leaves them in
// metres.
QStringList BitumenUnits()
{
    return {QStringLiteral("mq*cm"), QStringLiteral("mc")};
}

// --- the record -------------------------------------------------------------------------------

TTrenchTemplate::TTrenchTemplate()
{
    // A key fills one of the two parallel arrays according to its kind; its slot in the other
    // array stays 0 or empty. Value() on a text key therefore gives 0 and Text() on a number gives
    // an empty string.
    for (int i = 0; i < kTrenchKeyCount; ++i) {
        const TTrenchKey &k = kTrenchKeys[static_cast<std::size_t>(i)];
        if (isText(k.kind))
            m_texts[static_cast<std::size_t>(i)] = QString::fromLatin1(k.ifAbsent);
        else
            m_values[static_cast<std::size_t>(i)] = keyNumber(k.ifAbsent);
    }
}

// Differs from the default constructor in more than sizes: FLAGESISTENZA is 1 instead of 0 and the
// price codes are filled in instead of empty. Read also uses it as the source of replacements for
// refused values.
TTrenchTemplate TTrenchTemplate::NewTemplate()
{
    TTrenchTemplate t;
    for (int i = 0; i < kTrenchKeyCount; ++i) {
        const TTrenchKey &k = kTrenchKeys[static_cast<std::size_t>(i)];
        if (isText(k.kind))
            t.m_texts[static_cast<std::size_t>(i)] = QString::fromLatin1(k.newValue);
        else
            t.m_values[static_cast<std::size_t>(i)] = keyNumber(k.newValue);
    }
    return t;
}

// Returns false and leaves the old value in place when the number is refused. The index must
// belong to a Flag, Real or Int key, as the kind is not checked for text.
bool TTrenchTemplate::SetValue(int index, double value)
{
    const TTrenchKey &k = kTrenchKeys[static_cast<std::size_t>(index)];
    // This must come first: a NaN compares false with both bounds, so it would pass the range test
    // below, and a flag would turn it into 1.
    if (!std::isfinite(value))
        return false;
    if (k.kind == K::Flag)
        value = value != 0.0 ? 1.0 : 0.0;
    // A fractional list index is refused rather than rounded to a neighbouring entry.
    if (k.kind == K::Int && value != std::floor(value))
        return false;
    // An Int is held to its range even when both bounds are equal, so POZZETTO_TIPO with 0..0
    // accepts just 0. For a Real, equal bounds would mean no limit.
    if ((k.kind == K::Int || k.maxVal > k.minVal) && (value < k.minVal || value > k.maxVal))
        return false;
    m_values[static_cast<std::size_t>(index)] = trenchRound3(value);
    return true;
}

// A missing, blank or unreadable flag converts to 0 and so counts as no template; any nonzero
// number counts as one.
bool TTrenchTemplate::Exists(foundation::TBigIniFile &ini, int number)
{
    return ini.ReadString(TrenchTemplateSection(number), QStringLiteral("FLAGESISTENZA"), QString()).trimmed().toDouble() != 0.0;
}

// Starts from the "if absent" values and overwrites them key by key. For LARGSCAVO, a missing key
// or the text "abc" gives 0, while a stored 50 is outside 0..10 and gives 0.6 from the new
// template.
TTrenchTemplate TTrenchTemplate::Read(foundation::TBigIniFile &ini, int number)
{
    const TTrenchTemplate fresh = NewTemplate();
    TTrenchTemplate t;
    const QString section = TrenchTemplateSection(number);
    // A control character serves as the default so that a missing key can be told apart from one
    // stored with an empty value.
    const QString missing = QStringLiteral("\x01");
    for (int i = 0; i < kTrenchKeyCount; ++i) {
        const TTrenchKey &k = kTrenchKeys[static_cast<std::size_t>(i)];
        const QString stored = ini.ReadString(section, QString::fromLatin1(k.key), missing);
        if (isText(k.kind)) {
            // A stored empty text is taken as it is; a missing one keeps what the constructor set.
            if (stored != missing)
                t.SetText(i, stored);
            continue;
        }
        bool ok = false;
        double v = stored == missing ? 0.0 : stored.trimmed().toDouble(&ok);
        // Missing, empty and non-numeric values all arrive here with ok false. The substitute
        // still passes through SetValue below, like a stored number.
        if (!ok || !std::isfinite(v))
            v = keyNumber(k.ifAbsent);
        // A value the field refuses (a level reference beyond the four, a width of 50 m) gives
        // the new template's value.
        if (!t.SetValue(i, v))
            t.SetValue(i, fresh.Value(i));
    }
    return t;
}

// Gives the text form that Write puts in the archive. Blanks around a price code are dropped,
// while those in a free text such as the manhole description are kept.
QString TTrenchTemplate::StoredText(int index) const
{
    const TTrenchKey &k = kTrenchKeys[static_cast<std::size_t>(index)];
    switch (k.kind) {
    case K::Flag:
        return Value(index) != 0.0 ? QStringLiteral("1") : QStringLiteral("0");
    case K::Int:
        return QString::number(static_cast<qint64>(std::llround(Value(index))));
    case K::Real:
        return foundation::FloatToText3(trenchRound3(Value(index)));
    case K::Code:
        return Text(index).trimmed();
    case K::Text:
        return Text(index);
    }
    return {};
}

void TTrenchTemplate::Write(foundation::TBigIniFile &ini, int number) const
{
    const QString section = TrenchTemplateSection(number);
    QStringList lines;
    // The first key is written as "1" whatever the record holds, so that Exists recognises the
    // section afterwards. This relies on FLAGESISTENZA staying first in the table.
    for (int i = 0; i < kTrenchKeyCount; ++i)
        lines << QString::fromLatin1(kTrenchKeys[static_cast<std::size_t>(i)].key) + u'=' + (i == 0 ? QStringLiteral("1") : StoredText(i));
    RewriteSection(ini, section, lines);
}

// Entry 0 is left blank, so item numbers are used directly as indices. Pair 0 gets no item. With 3
// pairs m is 14: the array has 15 entries and pairs 1 and 2 go to 13 and 14. With 0 or 1 pair it
// has 13.
TQuantityItems TTrenchTemplate::ItemCodes(int pairCount, const QStringList &pairNames) const
{
    const int m = pairCount < 2 ? kTrenchFixedItems : pairCount + 11;
    TQuantityItems items(static_cast<std::size_t>(m + 1));
    for (int i = 1; i <= kTrenchFixedItems; ++i)
        items[static_cast<std::size_t>(i)].code = Text(kItemKeys[i - 1]).trimmed();
    // A name list shorter than the pair list gives an empty code here, not an out-of-range access.
    for (int k = 1; k <= pairCount - 1; ++k)
        items[static_cast<std::size_t>(k + kTrenchFixedItems)].code = pairNames.value(k);
    return items;
}

bool TTrenchTemplate::operator==(const TTrenchTemplate &other) const
{
    // Exact comparison of doubles is workable because SetValue brings its numbers to three
    // decimals. Texts are compared with their blanks, codes included.
    return m_values == other.m_values && m_texts == other.m_texts;
}

// --- levels and widths ------------------------------------------------------------------------

double TrenchBottomLevel(const TTrenchTemplate &t, double P)
{
    const double D = t.Value("DIAMETROTUBO1");
    const double hi = t.Value("HSABBIA_INF");
    // P is the level of the point chosen by POSIZ_QUOTA, and the case subtracts what lies between
    // that point and the excavation bottom. With P = 98, D = 0.25 and hi = 0.1: case 0 gives 98,
    // case 1 (pipe axis) 97.775, case 2 (pipe top) 97.65, case 3 (pipe bed) 97.9.
    switch (t.Int("POSIZ_QUOTA")) {
    case 1:
        return P - D / 2.0 - hi;
    case 2:
        return P - D - hi;
    case 3:
        return P - hi;
    default:
        return P;
    }
}

// The underside of the pipe, resting on the lower sand. With POSIZ_QUOTA 3 this comes back to P
// itself.
double PipeBedLevel(const TTrenchTemplate &t, double P)
{
    return TrenchBottomLevel(t, P) + t.Value("HSABBIA_INF");
}

// POZZETTO_Hf is measured down from the pipe bed, not from the excavation bottom, so the manhole
// can reach below the trench.
double ManholeBaseLevel(const TTrenchTemplate &t, double P)
{
    return PipeBedLevel(t, P) - t.Value("POZZETTO_Hf");
}

// A depth under 1 cm, including a bottom above the ground, becomes 0; ComputeTrenchGeometry then
// refuses it.
double TrenchDepth(const TTrenchTemplate &t, double G, double P)
{
    const double H = G - TrenchBottomLevel(t, P);
    return H < 0.01 ? 0.0 : H;
}

double ManholeDepth(const TTrenchTemplate &t, double G, double P)
{
    const double h = G - ManholeBaseLevel(t, P);
    return h < 0.01 ? 0.0 : h;
}

// The depth taken by everything except the backfill, which has no height of its own and fills what
// remains. The new template's values add up to 1.00 m.
double StructureThickness(const TTrenchTemplate &t)
{
    return t.Value("HUSURA") + t.Value("HBINDER") + t.Value("HBASE") + t.Value("HMISTOCEME") + t.Value("HFONDAZ")
        + t.Value("HSABBIA_SUP") + t.Value("DIAMETROTUBO1") + t.Value("HSABBIA_INF");
}

// Width at half the thickness of a layer whose top is w wide. Both sides close in by i per metre,
// so the bottom is w - 2 * i * thickness and the mean w - i * thickness: 0.2 m thick, i = 0.2 and
// w = 1.0 give 0.96.
double LayerMeanWidth(const TTrenchTemplate &t, double thickness, double w)
{
    if (thickness < 0.001 || w < 0.001)
        return 0.0;
    return w - thickness * t.Value("INCLINAZSCAVO");
}

// Full width at a given depth below the top, hence the factor 2 that LayerMeanWidth lacks. A depth
// under 1 mm gives 0, not w.
double WidthAtDepth(const TTrenchTemplate &t, double depth, double w)
{
    if (depth < 0.001 || w < 0.001)
        return 0.0;
    return w - 2.0 * t.Value("INCLINAZSCAVO") * depth;
}

void TrenchPreviewLevels(const TTrenchTemplate &t, double &groundLevel, double &projectLevel)
{
    groundLevel = 100.0;
    // Leaves half the trench width for the backfill when the level refers to the excavation
    // bottom. The new template gives 100 - 1.0 - 0.3 = 98.7, so a 1.3 m trench with 0.3 m of
    // backfill. With LARGSCAVO 0 and that reference nothing is left and the geometry is refused.
    projectLevel = 100.0 - StructureThickness(t) - t.Value("LARGSCAVO") / 2.0;
}

bool ComputeTrenchGeometry(const TTrenchTemplate &t, const TTrenchContext &c, TTrenchGeometry &g, QString *message)
{
    const double G = c.groundLevel;
    const double P = c.projectLevel;
    const double H = TrenchDepth(t, G, P);
    // Runs before g is touched, so a refusal keeps the previous geometry. Passing it also
    // guarantees that the backfill computed below has a positive thickness.
    if (H - StructureThickness(t) < 0.0001) {
        if (message)
            *message = trenchText("Scavo insufficiente, controllare le quote progetto");
        return false;
    }
    const double i = t.Value("INCLINAZSCAVO");
    const double Bo = t.Value("LARGSCAVO");
    const double D = t.Value("DIAMETROTUBO1");
    const double hi = t.Value("HSABBIA_INF");
    const double hs = t.Value("HSABBIA_SUP");
    g.bottomLevel = TrenchBottomLevel(t, P);
    g.manholeDepth = ManholeDepth(t, G, P);
    g.pipeAxisLevel = g.bottomLevel + hi + D / 2.0;
    g.pipeDiameter = D;
    g.bottomWidth = Bo;
    g.depth = H;
    // Both sides open by i per metre of depth: 0.6 + 2 * 0.2 * 1.3 = 1.12.
    g.topWidth = Bo + 2.0 * i * H;
    const double pavement = t.Value("HFONDAZ") + t.Value("HMISTOCEME") + t.Value("HBASE") + t.Value("HBINDER") + t.Value("HUSURA");
    double below = 0.0;
    // top is the height of a layer's upper face above the trench bottom; the thickness is the gain
    // over the face below, remembered in below. The calls must therefore run from the bottom up.
    // In the 1.3 m example the sand tops out at 0.45 (width 0.78), and the backfill at 1.3 - 0.55
    // = 0.75, 0.3 thick and 0.9 wide.
    auto put = [&](int layer, double top) {
        g.layers[static_cast<std::size_t>(layer)] = {i * 2.0 * top + Bo, top - below};
        below = top;
    };
    put(tlSand, hi + D + hs);
    put(tlBackfill, H - pavement);
    put(tlSubBase, below + t.Value("HFONDAZ"));
    put(tlCemented, below + t.Value("HMISTOCEME"));
    put(tlBase, below + t.Value("HBASE"));
    put(tlBinder, below + t.Value("HBINDER"));
    // The top face of this layer is the ground line, so it takes the trench's top width directly.
    g.layers[tlWearing] = {g.topWidth, t.Value("HUSURA")};
    return true;
}

// --- quantities -------------------------------------------------------------------------------

TQuantityItems TrenchQuantities(const TTrenchTemplate &t, const TTrenchContext &c, const TTrenchGeometry &g)
{
    TQuantityItems items = t.ItemCodes(c.PairCount(), c.names);
    // Items that are skipped further down, such as pairs without valid layers, keep this zero and
    // the formula "0".
    for (std::size_t k = 1; k < items.size(); ++k) {
        items[k].quantity = 0.0;
        items[k].formula = QStringLiteral("0");
    }
    // Thickness is in metres; times 100 it becomes centimetres, giving square metres by
    // centimetre. With 0.03 m of wearing course and a mean width of 1.114 the item is 3.342, or
    // 0.03342 in cubic metres. Items 1 to 3 alone use the factor.
    const double f = t.Int("CAP_UM_BITUME") == 0 ? 100.0 : 1.0;
    const double D = t.Value("DIAMETROTUBO1");
    auto width = [](double w) { return w < 0.01 ? 0.0 : w; };
    auto layerItem = [&](std::size_t item, ETrenchLayer layer, double factor) {
        const TTrenchLayer &l = g.layers[static_cast<std::size_t>(layer)];
        const double w = width(LayerMeanWidth(t, l.thickness, l.topWidth));
        items[item].quantity = l.thickness * factor * w;
        // The formula is display text built from the same operands; the quantity is calculated
        // separately from the unformatted numbers.
        items[item].formula = QStringLiteral("( ") + FloatToText2(l.thickness * factor) + QStringLiteral(" * ") + FloatToText2(w)
            + QStringLiteral(" )");
    };
    layerItem(1, tlWearing, f);
    layerItem(2, tlBinder, f);
    layerItem(3, tlBase, f);
    layerItem(4, tlCemented, 1.0);
    layerItem(5, tlSubBase, 1.0);
    layerItem(6, tlBackfill, 1.0);
    {
        const TTrenchLayer &l = g.layers[tlSand];
        const double w = width(LayerMeanWidth(t, l.thickness, l.topWidth));
        // The sand layer reaches from the trench bottom to above the pipe, so the pipe's full
        // cross-section is taken out: 0.45 * 0.69 - 0.0491 = 0.2614 for D = 0.25.
        items[7].quantity = w > 0.0 ? l.thickness * w - D * (D * M_PI) / 4.0 : 0.0;
        items[7].formula = QStringLiteral("( ") + FloatToText2(l.thickness) + QStringLiteral(" * ") + FloatToText2(w)
            + QStringLiteral(" - ") + foundation::FloatToText5(M_PI) + QStringLiteral(" * ") + FloatToText2(D)
            + QStringLiteral(" * ") + FloatToText2(D) + QStringLiteral(" /4 ") + QStringLiteral(" )");
    }
    {
        // The whole excavation as a trapezoid: 1.3 * (0.6 + 1.12) / 2 = 1.118.
        const double w = width((g.bottomWidth + g.topWidth) / 2.0);
        items[8].quantity = g.depth * w;
        items[8].formula = QStringLiteral("( ") + FloatToText2(g.depth) + QStringLiteral(" * ") + FloatToText2(w) + QStringLiteral(" )");
    }
    items[9].quantity = 2.0;
    items[9].formula = QStringLiteral("2");
    {
        // Needs items 6 and 8 already computed. With CAP_FLAG_COMPENSO on, the excavated material
        // reused as backfill is deducted: 1.118 - 0.252 = 0.866. Less than 0.01 counts as nothing
        // to carry away.
        double q = items[8].quantity;
        if (t.Flag("CAP_FLAG_COMPENSO"))
            q -= items[6].quantity;
        if (q < 0.01)
            q = 0.0;
        items[10].quantity = q;
        items[10].formula = FloatToText2(q);
    }
    items[11].quantity = 1.0;
    items[11].formula = QStringLiteral("1");
    if (t.Flag("FLAGPOZZETTO")) {
        items[12].quantity = 1.0;
        // The text carries the description and A x B with the depth from the ground to the manhole
        // base, but those sizes do not enter the quantity, which stays 1.
        items[12].formula = QStringLiteral("< ") + t.Text("POZZETTO_DESCRIZ") + QStringLiteral(" ") + QStringLiteral("A x B x Hs =")
            + FloatToText2(t.Value("POZZETTO_A")) + QStringLiteral(" x  ") + FloatToText2(t.Value("POZZETTO_B"))
            + QStringLiteral(" x ") + FloatToText2(g.manholeDepth) + QStringLiteral("> ") + QStringLiteral("( ")
            + QStringLiteral("1") + QStringLiteral(" ) ");
    } else {
        items[12].quantity = 0.0;
        items[12].formula.clear();
    }
    // The further layer pairs: the material between the two layers inside the trench.
    const auto level = [&](int layer) { return c.levels[static_cast<std::size_t>(layer)]; };
    const int levels = static_cast<int>(c.levels.size());
    // Starts at 1 because pair 0 has no item, the same rule as in ItemCodes.
    for (int k = 1; k <= c.PairCount() - 1; ++k) {
        const std::size_t item = static_cast<std::size_t>(k + kTrenchFixedItems);
        if (item >= items.size())
            break;
        const TTrenchPair &p = c.pairs[static_cast<std::size_t>(k)];
        // A layer index of -1, or one beyond the levels given for this section, leaves the item at
        // zero.
        if (p.a < 0 || p.b < 0 || p.a >= levels || p.b >= levels || levels == 0)
            continue;
        // Sorting the two levels makes the result independent of the order in which the pair names
        // its layers.
        double lo = std::min(level(p.a), level(p.b));
        double hi = std::max(level(p.a), level(p.b));
        const double ground = level(0);
        // With the ground below both layers there is nothing to dig between them, so the interval
        // collapses and the quantity becomes 0.
        if (ground < lo)
            lo = hi = ground;
        double d = hi - lo;
        if (d < 0.0)
            d = 0.0;
        // The width at mid-height is the mean of the sloping strip. Ground 100, levels 99.6 and
        // 99.2, top width 1.12 and i = 0.2 give 0.88 at depth 0.6, so 0.4 * 0.88 = 0.352. Depth is
        // measured from level 0, while topWidth came from groundLevel, so the two should agree.
        double w = WidthAtDepth(t, ground - (lo + hi) / 2.0, g.topWidth);
        if (w < 0.01)
            w = 0.0;
        items[item].quantity = d * w;
        items[item].formula = QStringLiteral("( ") + FloatToText2(d) + QStringLiteral(" * ") + FloatToText2(w) + QStringLiteral(" )");
    }
    return items;
}

// --- drawing ----------------------------------------------------------------------------------

std::vector<TDrawItem> DrawTrench(const TTrenchTemplate &t, const TTrenchGeometry &g, const TQuantityItems &items, bool preview,
                                  double th)
{
    // Drawing coordinates are metres with x = 0 on the trench axis and y the true level, so the
    // geometry is used without shifting.
    std::vector<TDrawItem> out;
    const double Zf = g.bottomLevel;
    const double H = g.depth;
    const double Bo = g.bottomWidth;
    const double Bt = g.topWidth;
    const double D = g.pipeDiameter;
    const double hi = t.Value("HSABBIA_INF");
    const double i = t.Value("INCLINAZSCAVO");
    auto line = [&](double x1, double y1, double x2, double y2, int layer) {
        TDrawItem d;
        d.kind = TDrawKind::Line;
        d.x1 = x1;
        d.y1 = y1;
        d.x2 = x2;
        d.y2 = y2;
        d.layer = layer;
        out.push_back(d);
    };
    auto text = [&](double x, double y, const QString &s, double rotation) {
        TDrawItem d;
        d.kind = TDrawKind::Text;
        d.x1 = x;
        d.y1 = y;
        d.text = s;
        d.size = th;
        d.rotation = rotation;
        d.layer = 16;
        out.push_back(d);
    };
    // The leader starts at the axis and ends at Bt / 1.75, slightly outside the top edge at Bt /
    // 2, where the text begins.
    auto label = [&](const QString &s, double y) {
        line(0.0, y, Bt / 1.75, y, 16);
        text(Bt / 1.75, y, s, 0.0);
    };
    {
        TDrawItem d;
        d.kind = TDrawKind::Polygon;
        d.points = {{-Bo / 2.0, Zf}, {Bo / 2.0, Zf}, {Bt / 2.0, Zf + H}, {-Bt / 2.0, Zf + H}};
        d.layer = 13;
        out.push_back(d);
    }
    // The circle is given by three points on it: right, top and left of the axis. A diameter of 1
    // mm or less means no pipe is drawn.
    if (D > 0.001) {
        const double a = g.pipeAxisLevel;
        TDrawItem d;
        d.kind = TDrawKind::Circle3;
        d.x1 = D / 2.0;
        d.y1 = a;
        d.x2 = 0.0;
        d.y2 = a + D / 2.0;
        d.x3 = -D / 2.0;
        d.y3 = a;
        d.layer = 13;
        out.push_back(d);
    }
    // Indexed by ETrenchLayer, so the names must keep the order of that enum; the wearing course
    // is handled apart below.
    const char *names[tlWearing] = {"STRATO DI SABBIA", "RINTERRO", "FONDAZIONE", "MISTO CEMENTATO", "STRATO DI BASE", "BINDER"};
    double top = Zf;
    for (int l = tlSand; l < tlWearing; ++l) {
        const TTrenchLayer &layer = g.layers[static_cast<std::size_t>(l)];
        // Added before the thin-layer test, so that a skipped layer still counts towards the level
        // of those above it.
        top += layer.thickness;
        if (layer.thickness <= 0.001)
            continue;
        line(-layer.topWidth / 2.0, top, layer.topWidth / 2.0, top, 16);
        QString s = trenchText(names[l]);
        // In the preview the depth comes from invented levels, so the backfill is labelled as
        // variable instead of showing a figure.
        if (l == tlBackfill && preview)
            s += QStringLiteral(" Hvar. ");
        else
            s += QStringLiteral(" m. ") + FloatToText3(layer.thickness);
        label(s, top);
    }
    {
        // Only a label here: the upper face of this layer is already the top edge of the outline.
        const TTrenchLayer &wearing = g.layers[tlWearing];
        top += wearing.thickness;
        if (wearing.thickness > 0.001)
            label(trenchText("USURA") + QStringLiteral(" m. ") + FloatToText3(wearing.thickness), top);
    }
    if (D > 0.001)
        label(trenchText("TUBO") + QStringLiteral(" \u00f8 m. ") + FloatToText3(D), g.pipeAxisLevel);
    if (hi > 0.001)
        label(trenchText("LETTO POSA TUBO") + QStringLiteral(" m. ") + FloatToText2(hi), Zf + hi);
    // Vertical walls get no inclination mark.
    if (std::fabs(i) > 0.0001) {
        line(-Bt / 2.0, Zf + H - 10.0 * th, -Bt / 2.0, Zf + H, 16);
        text(-Bt / 2.0 - 0.15 * th, Zf + H - 10.0 * th, QStringLiteral("i=") + FloatToText3(i), 90.0);
    }
    auto dimension = [&](double x1, double y1, double x2, double y2, const QString &prefix, const QString &suffix, int kind,
                         double offset) {
        TDrawItem d;
        d.kind = TDrawKind::Dimension;
        d.x1 = x1;
        d.y1 = y1;
        d.x2 = x2;
        d.y2 = y2;
        d.text = prefix;
        d.suffix = suffix;
        d.size = th;
        d.decimals = 2;
        d.layer = 16;
        d.dimensionKind = kind;
        d.offset = offset;
        out.push_back(d);
    };
    if (preview)
        dimension(-Bt / 2.0, Zf, -Bt / 2.0, Zf + H, QString(), QStringLiteral("Hvar."), -2, 3.0 * th);
    else
        dimension(-Bt / 2.0, Zf, -Bt / 2.0, Zf + H, QStringLiteral(" H="), QStringLiteral("ml."), 2, 3.0 * th);
    dimension(-Bo / 2.0, Zf, Bo / 2.0, Zf, QStringLiteral(" Bo="), QStringLiteral("ml."), 2, -3.0 * th);
    // When top and bottom widths agree within 1 cm the bottom dimension says enough and the upper
    // one is omitted.
    if (std::fabs(Bo - Bt) > 0.01) {
        if (preview)
            dimension(-Bt / 2.0, Zf + H, Bt / 2.0, Zf + H, QString(), QStringLiteral("B1 = Var."), -2, 3.0 * th);
        else
            dimension(-Bt / 2.0, Zf + H, Bt / 2.0, Zf + H, QStringLiteral(" B1="), QStringLiteral("ml."), 2, 3.0 * th);
    }
    if (!preview) {
        double y = Zf + H;
        for (std::size_t k = 1; k < items.size(); ++k) {
            // Skipped before y moves, so items without a quantity leave no gap in the list, which
            // runs down from ground level in steps of two text heights.
            if (items[k].quantity <= 0.001)
                continue;
            y -= 2.0 * th;
            text(Bt / 1.5 + 25.0 * th, y,
                 items[k].code + QStringLiteral(": ") + items[k].formula + QStringLiteral("= ") + FloatToText2(items[k].quantity), 0.0);
        }
    }
    return out;
}

// --- one section at a time --------------------------------------------------------------------

bool TTrenchCalculator::Compute()
{
    QString message;
    // On failure m_geometry keeps its last good values. Success does not clear an earlier error,
    // so a caller can work through several sections and ask once at the end; a later failure
    // replaces the message.
    if (!ComputeTrenchGeometry(m_template, m_context, m_geometry, &message)) {
        m_message = message;
        m_error = 1;
        return false;
    }
    return true;
}

TQuantityItems TTrenchCalculator::SectionQuantities()
{
    // The result is not tested: after a failure the quantities are based on the last successful
    // geometry, or on zeros if there was none. Callers learn of it through TakeErrorFlag.
    Compute();
    return TrenchQuantities(m_template, m_context, m_geometry);
}

int TTrenchCalculator::TakeErrorFlag()
{
    // Reading resets the flag but leaves the message, which TakeMessages clears separately.
    return std::exchange(m_error, 0);
}

QString TTrenchCalculator::TakeMessages()
{
    return std::exchange(m_message, QString());
}

} // namespace sections
