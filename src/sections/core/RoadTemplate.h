// A road template of the project's template archive (.SXP): one section "STANDARD@" + n, its
// keys described once by the key table that reading, writing, new-template defaults and the
// template window's controls all follow.
#pragma once

#include "sections/core/QuantityItem.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace foundation {
class TBigIniFile;
}
namespace alignment {
struct TRoadAttributes;
}

namespace sections {

enum class EKeyKind : std::uint8_t {
    Flag,        // "0" / "1"
    Text,        // written as it is
    Real,        // 3 decimals
    Int,         // decimal integer
    Code,        // price-list code, trimmed of blanks when written
    BlockName,   // symbol name of a block row, written as it is
    BlockOffset, // offset of a block row, 2 decimals
};

// Where a template that does not exist yet takes the key's value from.
enum class ENewFrom : std::uint8_t {
    Value, // the table's value
    Kept,  // what the window shows stays
    Axis,  // the road attributes of the default axis (newValue names the attribute key)
    Sum,   // the sum of the five pavement layers
};

// The control of the template window that shows the key.
enum class EControl : std::uint8_t {
    None,      // kept with the template, no field
    Edit,      // a real field with range and decimals
    Check,     // a check box
    Combo,     // a list whose index is the value
    Line,      // a text line
    AxisList,  // the default-axis list
    BlockCell, // a cell of the blocks grid
};

struct TTemplateKey {
    const char *key;
    EKeyKind kind;
    const char *ifAbsent; // value taken when the key is missing or does not read
    ENewFrom newFrom;
    const char *newValue;
    double minVal; // range of the field; minVal == maxVal: no range
    double maxVal;
    int decimals;
    EControl control;
    const char *controlName;

    bool HasRange() const { return maxVal > minVal; }
};

inline constexpr int kTemplateKeyCount = 171;
inline constexpr int kPriceItemCount = 22;
inline constexpr int kBlockRowCount = 7;

const std::array<TTemplateKey, kTemplateKeyCount> &TemplateKeys();
// Index of a key in the table (exact spelling), or -1.
int TemplateKeyIndex(const QString &key);

QString TemplateSection(int number);
// A template's section of its archive written as these lines; a section that already holds
// them is left alone, so a template stored unchanged leaves its archive file as it was.
void RewriteSection(foundation::TBigIniFile &ini, const QString &section, const QStringList &lines);

class TRoadTemplate
{
public:
    // Every key at its "if absent" value.
    TRoadTemplate();

    double Value(int index) const { return m_values[static_cast<std::size_t>(index)]; }
    const QString &Text(int index) const { return m_texts[static_cast<std::size_t>(index)]; }
    // By key name; a name not in the table is a programming error (asserted, reads 0 / "").
    double Value(const char *key) const;
    QString Text(const char *key) const;
    bool Flag(const char *key) const { return Value(key) != 0.0; }

    // A number is taken only when it lies in the key's range; it is kept rounded to the key's
    // decimals, as the field shows it. Returns whether it was taken.
    bool SetValue(int index, double value);
    void SetText(int index, const QString &text);
    bool SetValue(const char *key, double value);
    void SetText(const char *key, const QString &text);

    // Sets every key whose new-template value does not depend on what the window shows:
    // the table's values, the axis attributes (nullptr: no axis, the attributes read as
    // absent) and the pavement total. Keys marked kept are left alone.
    void ApplyNewDefaults(const alignment::TRoadAttributes *axis);
    // The pavement total: the sum of the five layers.
    void UpdatePavementTotal();

    // FLAGESISTENZA of section n reads true.
    static bool Exists(foundation::TBigIniFile &ini, int number);
    // Reads section n. A key that is missing or does not read takes its "if absent" value; a
    // value outside its field's range takes the new-template value (for keys kept by new
    // templates, the "if absent" one), so a template never depends on one read before it.
    static TRoadTemplate Read(foundation::TBigIniFile &ini, int number, const alignment::TRoadAttributes *axis);
    // Erases section n and writes every key of the table in order.
    void Write(foundation::TBigIniFile &ini, int number) const;
    // The text written for key `index`.
    QString StoredText(int index) const;

    // Entry 0 with an empty code, then the 21 trimmed price-list codes in table order.
    TQuantityItems PriceItems() const;

private:
    std::array<double, kTemplateKeyCount> m_values{};
    std::array<QString, kTemplateKeyCount> m_texts;
};

// The "if absent" value of a key read from text (numbers with '.'), or nullopt-like NaN when the
// text is no number.
double ParseTemplateNumber(const QString &text, bool *ok);

} // namespace sections
