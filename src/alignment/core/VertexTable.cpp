/*
 * Keeps an axis's vertices as a grid of texts, with the headings in row 0 and one vertex per row
 * from 1, and converts rows to and from numeric records. Load fills the grid from the axis's
 * section and can mend cells that are out of range, the editing methods insert, delete and reverse
 * rows, and Save writes the grid back. Cells may hold any text in between, so numbers are checked
 * or clamped only where a record is written or a row is mended. The free functions handle vertices
 * typed as literal coordinates and load the plan settings and axis attributes used beside the
 * table.
 */
#include "alignment/core/VertexTable.h"

#include "alignment/core/curve_stradali.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace alignment {

const QStringList &VertexHeadings()
{
    // The order must match the column numbers, because Clear, Load, Save and MendRow index this
    // list by column. The texts are also the stored key names, so changing one makes existing
    // files read as defaults.
    static const QStringList headings = {
        QStringLiteral("No"),           QStringLiteral("VERTICE"),        QStringLiteral("VELOCITA"),
        QStringLiteral("RAGGIO"),       QStringLiteral("PENDENZA"),       QStringLiteral("PEND_CURVA"),
        QStringLiteral("SEMILARGHEZZA"), QStringLiteral("ALLARGAMENTO"),  QStringLiteral("CLOTOIDE_SX"),
        QStringLiteral("SCOSTAMENTO_SX"), QStringLiteral("CLOTOIDE_DX"),  QStringLiteral("SCOSTAMENTO_DX"),
        QStringLiteral("TIPOCLOTOIDE_DX"), QStringLiteral("FATTFORMACLOTOIDE_SX"),
        QStringLiteral("FATTFORMACLOTOIDE_DX"), QStringLiteral("FLAGTIPOVERTICE"),
    };
    return headings;
}

namespace {

// What a key missing from the axis section reads as, per column.
QString defaultCell(int col)
{
    switch (col) {
    case vcVertice:
        return QString();
    case vcTipoClotoideDx:
        return QStringLiteral("0");
    case vcFattFormaSx:
    case vcFattFormaDx:
        return QStringLiteral("1.000");
    default:
        return QStringLiteral("0.000");
    }
}

// The replacement applies only when the field is absent. A field that is present but blank is no
// number and fails. On failure value keeps what it had.
bool readField(const QStringList &fields, int i, const QString &missing, double &value)
{
    const QString text = i < fields.size() ? fields[i].trimmed() : missing;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (ok && std::isfinite(v))
        value = v;
    return ok && std::isfinite(v);
}

std::int32_t roundedInt(const QString &text)
{
    const double v = foundation::TextToFloat(text);
    // Written as a negated test so that NaN also gives 0. The limit lies below the largest 32-bit
    // integer, 2147483647, so the cast cannot overflow.
    if (!(std::fabs(v) < 2.0e9))
        return 0;
    return static_cast<std::int32_t>(std::lround(v));
}

// The range of the editor's field of each column (the kinds as their whole numbers).
struct TFieldRange {
    double low, high;
};
TFieldRange fieldRange(int col)
{
    switch (col) {
    case vcVelocita:
        return {0.0, 500.0};
    case vcRaggio:
        return {0.0, 100000.0};
    case vcPendenza:
    case vcPendCurva:
        return {0.0, 10.0};
    case vcSemilarghezza:
    case vcAllargamento:
        return {0.0, 50.0};
    case vcClotoideSx:
    case vcClotoideDx:
    case vcScostamentoSx:
    case vcScostamentoDx:
        return {0.0, 5000.0};
    case vcTipoClotoideDx:
        return {0.0, 2.0};
    case vcFattFormaSx:
    case vcFattFormaDx:
        return {1.0, 50.0}; // the field takes from 0.9999999: an exponent below 1 is 1
    case vcFlagTipoVertice:
        return {0.0, 1.0};
    default:
        return {0.0, 0.0};
    }
}

// Brings a number into its column's range before it becomes a cell: a radius of 250000 becomes
// 100000, a form exponent of 0 becomes 1, and NaN or infinity becomes the lower limit.
double intoRange(int col, double v)
{
    const TFieldRange r = fieldRange(col);
    if (!std::isfinite(v))
        return r.low;
    return std::clamp(v, r.low, r.high) + 0.0; // + 0.0: never a negative zero
}

// A record's value of one column as the cell holds it.
QString recordCell(const TVertexRecord &r, int col)
{
    auto real = [col](double v) { return foundation::FloatToText3(intoRange(col, v)); };
    switch (col) {
    case vcVertice:
        return r.name;
    case vcVelocita:
        return real(r.velocita);
    case vcRaggio:
        return real(r.raggio);
    case vcPendenza:
        return real(r.pendenza);
    case vcPendCurva:
        return real(r.pendCurva);
    case vcSemilarghezza:
        return real(r.semilarghezza);
    case vcAllargamento:
        return real(r.allargamento);
    case vcClotoideSx:
        return real(r.clotoideSx);
    case vcScostamentoSx:
        return real(r.scostamentoSx);
    case vcClotoideDx:
        return real(r.clotoideDx);
    case vcScostamentoDx:
        return real(r.scostamentoDx);
    case vcTipoClotoideDx:
        // This kind is written as a bare whole number, like its default "0", whereas the vertex
        // flag goes through the same formatting as the real columns.
        return QString::number(static_cast<int>(intoRange(col, r.tipoClotoideDx)));
    case vcFattFormaSx:
        return real(r.fattFormaSx);
    case vcFattFormaDx:
        return real(r.fattFormaDx);
    case vcFlagTipoVertice:
        return real(r.flagTipoVertice);
    default:
        return QString();
    }
}

} // namespace

// Number and name columns accept any text. In the others an empty or blank cell is invalid, so
// MendRow replaces it.
bool VertexCellValid(int col, const QString &text)
{
    if (col == vcNo || col == vcVertice)
        return true;
    if (col < 0 || col >= kVertexColumns)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    const TFieldRange r = fieldRange(col);
    if (col == vcTipoClotoideDx || col == vcFlagTipoVertice) {
        // Kinds are judged after rounding, as GetVertexRow rounds them: "1.4" counts as 1 and
        // passes, "2.5" rounds to 3 and is refused.
        const double whole = std::round(v);
        return whole >= r.low && whole <= r.high;
    }
    // The exponent's field takes from 0.9999999 (what "1.000" stands for).
    const double low = col == vcFattFormaSx || col == vcFattFormaDx ? 0.9999999 : r.low;
    return v >= low && v <= r.high;
}

// Turns the axis's road attributes into a starting vertex: the maximum speed, half-width and
// widening are clamped to their columns, since the axes file may hold values the editor would
// refuse. The radius starts at 0 and both form exponents at 1.
TVertexRecord NewVertexDefaults(const TVertexAxisAttributes &attributes)
{
    TVertexRecord r;
    r.velocita = intoRange(vcVelocita, attributes.values.vMax);
    r.raggio = 0.0;
    r.pendenza = BaseCrossfall();
    r.pendCurva = kBaseCrossfallPercent;
    r.semilarghezza = intoRange(vcSemilarghezza, attributes.values.semiCarreg);
    r.allargamento = intoRange(vcAllargamento, attributes.values.allCurva);
    r.fattFormaSx = r.fattFormaDx = 1.0;
    return r;
}

QString FormatLiteralPoint(double east, double north, double elevation)
{
    return QStringLiteral("=") + foundation::FloatToText3(east) + QStringLiteral(",") + foundation::FloatToText3(north) +
           QStringLiteral(",") + foundation::FloatToText3(elevation);
}

// Reads "=east,north,elevation", the form FormatLiteralPoint writes. "=10,20" is accepted with
// elevation 0, "=10" and "=10,20," are refused, and fields after the third are ignored. When a
// later field fails, the coordinates already read stay set, so use them only when the result is
// true.
bool ParseLiteralPoint(const QString &text, double &east, double &north, double &elevation)
{
    east = north = elevation = 0.0;
    QString t = text.trimmed();
    if (t.size() < 2 || !t.startsWith(u'='))
        return false;
    // Blanking the sign and trimming again also allows spaces after it, as in "= 10,20".
    t[0] = u' ';
    const QStringList fields = t.trimmed().split(u',');
    if (!readField(fields, 0, QString(), east))
        return false;
    if (!readField(fields, 1, QString(), north))
        return false;
    return readField(fields, 2, QStringLiteral("0.00"), elevation);
}

// A literal point has no name of its own, so it is labelled by axis and row: row 5 of axis 3 gives
// "3V5". Inserting or deleting rows before it changes the label.
QString VertexLabel(const QString &name, int row, int axisNumber)
{
    double e, n, q;
    if (ParseLiteralPoint(name, e, n, q))
        return QString::number(axisNumber) + QStringLiteral("V") + QString::number(row);
    return name;
}

QString VertexDrawingFileName(const QString &axesFile, const QString &axisName)
{
    QString name = axisName;
    // An axis name may contain slashes, which would be taken as folders in a file name. The two
    // kinds get different replacements, so "A/B" and "A\B" keep separate drawings.
    name.replace(u'/', u'}');
    name.replace(u'\\', u'{');
    return foundation::CompanionDxfName(axesFile, QStringLiteral("Vert_") + name);
}

// ---------------------------------------------------------------------------------------------

TVertexTable::TVertexTable()
{
    Clear();
}

void TVertexTable::Clear()
{
    m_rows.assign(1, {});
    for (int c = 0; c < kVertexColumns; ++c)
        m_rows[0][static_cast<std::size_t>(c)] = VertexHeadings()[c];
}

void TVertexTable::SetVertexCount(int count)
{
    // One row more than the vertices, for the headings. Rows added here have empty cells apart
    // from the number; a negative count leaves the headings alone.
    m_rows.resize(static_cast<std::size_t>(std::max(0, count) + 1));
    renumber();
}

// Outside the grid this gives an empty text, and SetCell ignores the call. Row 0 is reachable
// through both.
QString TVertexTable::Cell(int col, int row) const
{
    if (col < 0 || col >= kVertexColumns || row < 0 || row >= RowCount())
        return QString();
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TVertexTable::SetCell(int col, int row, const QString &text)
{
    if (col < 0 || col >= kVertexColumns || row < 0 || row >= RowCount())
        return;
    m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
}

TVertexRecord TVertexTable::GetVertexRow(int row) const
{
    TVertexRecord r;
    if (!IsVertexRow(row))
        return r;
    // Values are taken as the cells hold them, without clamping. SetVertexRow does clamp, so
    // reading a row and writing it back can change cells that were out of range.
    auto real = [&](int col) { return foundation::TextToFloat(Cell(col, row)); };
    r.row = row;
    r.name = Cell(vcVertice, row);
    r.velocita = real(vcVelocita);
    r.raggio = real(vcRaggio);
    r.pendenza = real(vcPendenza);
    r.pendCurva = real(vcPendCurva);
    r.semilarghezza = real(vcSemilarghezza);
    r.allargamento = real(vcAllargamento);
    r.clotoideSx = real(vcClotoideSx);
    r.scostamentoSx = real(vcScostamentoSx);
    r.fattFormaSx = real(vcFattFormaSx);
    r.clotoideDx = real(vcClotoideDx);
    r.scostamentoDx = real(vcScostamentoDx);
    r.fattFormaDx = real(vcFattFormaDx);
    r.tipoClotoideDx = roundedInt(Cell(vcTipoClotoideDx, row));
    r.flagTipoVertice = roundedInt(Cell(vcFlagTipoVertice, row));
    return r;
}

void TVertexTable::SetVertexRow(int row, const TVertexRecord &r)
{
    if (!IsVertexRow(row))
        return;
    SetCell(vcNo, row, QString::number(row));
    for (int c = 1; c < kVertexColumns; ++c)
        SetCell(c, row, recordCell(r, c));
}

QStringList TVertexTable::MendRow(int row, const TVertexRecord &values)
{
    QStringList mended;
    if (!IsVertexRow(row))
        return mended;
    const QStringList &h = VertexHeadings();
    // Starts after the name, which is never mended.
    for (int c = vcVelocita; c < kVertexColumns; ++c)
        if (!VertexCellValid(c, Cell(c, row))) {
            // Noted before the cell is overwritten, as key and old text, for example "RAGGIO3=-5".
            // Long texts are cut to 40 characters.
            mended << h[c] + QString::number(row) + u'=' + Cell(c, row).left(40);
            SetCell(c, row, recordCell(values, c));
        }
    return mended;
}

void TVertexTable::Load(foundation::TBigIniFile &ini, const QString &axisName, const TVertexRecord *mendWith, QStringList *mended)
{
    Clear();
    // Remembers how much damage was known before the count is read, so a count that ReadCount
    // itself reports is not noted a second time below.
    const qsizetype noted = ini.Damage().size();
    int count = ini.ReadCount(axisName);
    const QStringList &h = VertexHeadings();
    // Rows at the end none of whose keys is there were cut off with the file: they are not
    // made as rows of defaults, and the count is named as damage.
    const int counted = count;
    auto held = [&](int r) {
        const QStringList *lines = nullptr;
        for (int c = 1; c < kVertexColumns; ++c)
            if (ini.FindKey(axisName, h[c] + QString::number(r), lines, false) >= 0)
                return true;
        return false;
    };
    // Only rows at the end are dropped. With a count of 5 and keys for rows 1 and 3 only, the
    // count becomes 3 and row 2 is filled with defaults.
    while (count > 0 && !held(count))
        --count;
    if (count < counted && ini.Damage().size() == noted)
        ini.NoteDamage(axisName, QStringLiteral("NUM@"), ini.ReadString(axisName, QStringLiteral("NUM@"), QString()).left(40));
    SetVertexCount(count);
    for (int r = 1; r < RowCount(); ++r)
        for (int c = 1; c < kVertexColumns; ++c)
            SetCell(c, r, ini.ReadString(axisName, h[c] + QString::number(r), defaultCell(c)));
    // Without replacement values the cells stay as read, even those out of range.
    if (!mendWith)
        return;
    for (int r = 1; r < RowCount(); ++r) {
        const QStringList cells = MendRow(r, *mendWith);
        // The list is optional; the rows are mended with or without it.
        if (mended)
            *mended << cells;
    }
}

void TVertexTable::Save(foundation::TBigIniFile &ini, const QString &axisName) const
{
    // Without this, a table that has become shorter would leave the keys of its former last rows
    // in the section.
    ini.EraseSection(axisName);
    ini.WriteInteger(axisName, QStringLiteral("NUM@"), VertexCount());
    const QStringList &h = VertexHeadings();
    for (int r = 1; r < RowCount(); ++r)
        for (int c = 1; c < kVertexColumns; ++c)
            ini.WriteString(axisName, h[c] + QString::number(r), Cell(c, r));
}

int TVertexTable::InsertBlankRow(int current)
{
    // Without a valid current row the new one goes to the end; in an empty table that is row 1.
    if (!IsVertexRow(current))
        current = RowCount() - 1;
    std::array<QString, kVertexColumns> blank;
    for (int c = 1; c < kVertexColumns; ++c)
        blank[static_cast<std::size_t>(c)] = QStringLiteral(" ");
    m_rows.insert(m_rows.begin() + current + 1, blank);
    renumber();
    return current + 1;
}

void TVertexTable::DeleteVertexRow(int row)
{
    if (!IsVertexRow(row))
        return;
    m_rows.erase(m_rows.begin() + row);
    renumber();
}

int TVertexTable::RemoveBlankRows()
{
    int removed = 0;
    for (int r = 1; r < RowCount();) {
        // After a deletion r stays, because the next row has moved into its place; advancing would
        // skip the second of two blank rows.
        if (Cell(vcVertice, r) == QStringLiteral(" ")) {
            DeleteVertexRow(r);
            ++removed;
        } else {
            ++r;
        }
    }
    return removed;
}

// True as soon as one name is not a literal point, which includes a blank or empty name. A table
// without vertices gives false.
bool TVertexTable::HasFixedVertices() const
{
    double e, n, q;
    for (int r = 1; r < RowCount(); ++r)
        if (!ParseLiteralPoint(Cell(vcVertice, r), e, n, q))
            return true;
    return false;
}

// Turns the direction of the axis round: the rows change order, left and right transition values
// change places, and the transition kinds move to the vertex that now comes first. It works on a
// copy of the rows, and fewer than two vertices are left unchanged.
void TVertexTable::Reverse()
{
    const int n = VertexCount();
    if (n < 2)
        return;
    std::vector<std::array<QString, kVertexColumns>> rows(m_rows.begin() + 1, m_rows.end());
    std::vector<int> kinds(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        auto &cells = rows[static_cast<std::size_t>(k)];
        const int kind = roundedInt(cells[vcTipoClotoideDx]);
        if (kind == 1 || kind == 2) {
            // In the reversed axis the transition starts at the other end of the pair (or of
            // the three vertices of a continuity).
            const int target = n - 1 - (k + kind); // 0-based new position
            // A kind that reaches past the last vertex has no place in the reversed axis and is
            // dropped.
            if (target >= 0)
                kinds[static_cast<std::size_t>(target)] = kind;
            // Cleared here and set again from kinds after the move, so that a kind does not also
            // travel with its old row.
            cells[vcTipoClotoideDx] = QStringLiteral("0");
        }
        std::swap(cells[vcClotoideSx], cells[vcClotoideDx]);
        std::swap(cells[vcScostamentoSx], cells[vcScostamentoDx]);
        std::swap(cells[vcFattFormaSx], cells[vcFattFormaDx]);
    }
    for (int i = 0; i < n; ++i) {
        m_rows[static_cast<std::size_t>(i + 1)] = rows[static_cast<std::size_t>(n - 1 - i)];
        if (kinds[static_cast<std::size_t>(i)] != 0)
            m_rows[static_cast<std::size_t>(i + 1)][vcTipoClotoideDx] = QString::number(kinds[static_cast<std::size_t>(i)]);
    }
    renumber();
}

void TVertexTable::renumber()
{
    for (int r = 1; r < RowCount(); ++r)
        m_rows[static_cast<std::size_t>(r)][vcNo] = QString::number(r);
}

// ---------------------------------------------------------------------------------------------

TPlanSettings LoadPlanSettings(const QString &topFileName)
{
    TPlanSettings s;
    if (topFileName.isEmpty())
        return s;
    foundation::TBigIniFile ini(topFileName);
    auto real = [&](const char *sec, const char *key, const char *def) {
        return foundation::TextToFloat(ini.ReadString(QLatin1String(sec), QLatin1String(key), QLatin1String(def)));
    };
    s.dimTesto = real("PLANIMETRIE", "DIMTESTO@", "0.2");
    s.scala = real("PLANIMETRIE", "SCALA@", "1000");
    s.passoPlanTraccia = real("PLANIMETRIE", "PASSOPLANTRACCIA@", "10");
    s.orientSections = ini.ReadBool(QStringLiteral("SEZIONE"), QStringLiteral("FLAGORIENTSEZ@"), false);
    // The same PROFILI keys and defaults as in ReadProfileSettings; a default changed here must be
    // changed there too.
    s.profDimTesto = real("PROFILI", "DIMTESTO@", "0.2");
    s.scalaX = real("PROFILI", "SCALAX@", "1000");
    s.scalaY = real("PROFILI", "SCALAY@", "100");
    s.dimRigo = real("PROFILI", "DIMRIGO@", "1.0");
    s.hPagina = real("PROFILI", "HPAGINA@", "20.0");
    return s;
}

TVertexAxisAttributes LoadVertexAxisAttributes(const QString &axesFile, const QString &axisName)
{
    TVertexAxisAttributes a;
    if (axesFile.isEmpty())
        return a;
    a.values = LoadRoadAttributes(axesFile, axisName).values;
    {
        foundation::TBigIniFile ini(axesFile);
        a.category = ini.ReadInteger(RoadAttributesSection(axisName), QStringLiteral("CATEGSTRADA@"), -1);
        const QString spart = ini.ReadString(RoadAttributesSection(axisName), QStringLiteral("SPARTITRAFFICO@"), QStringLiteral("0.0"));
        a.values.spartitraffico = foundation::TextToFloat(spart);
    }
    // Truncating and adding 1 gives the next whole number above the computed radius: 118.3 becomes
    // 119, and an exact 118 also becomes 119. The larger radius below goes to the nearest whole
    // number instead.
    a.rMin = std::trunc(MinRadius(static_cast<int>(std::lround(a.values.vMin)), a.category)) + 1.0;
    a.r25 = std::round(BaseCrossfallRadius(static_cast<int>(std::lround(a.values.vMax)), a.category));
    return a;
}

bool TVertexTable::SameVerticesAs(const TVertexTable &other) const
{
    // Compares copies, so neither table loses its blank rows. Deleting renumbers, so blank rows in
    // different places make no difference, but cells are compared as text: "0" and "0.000" count
    // as different.
    TVertexTable a = *this;
    TVertexTable b = other;
    a.RemoveBlankRows();
    b.RemoveBlankRows();
    return a.m_rows == b.m_rows;
}

} // namespace alignment
