/*
 * Keeps the points of an offset survey as grid rows, stores them in an ini file, and converts
 * between base-line measures and plan coordinates. The list of set names and the section of each
 * set are saved by separate calls, so a caller that adds or renames a set has to write both.
 * Independently of the grid, whole sets are exchanged with the cadastral field book as
 * bar-separated lines, where a type-4 line opens a set and the type-5 lines after it are its
 * points.
 */
#include "survey/core/OffsetSets.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "foundation/core/mparser.h"

#include <cmath>

namespace survey {

namespace {

// The order must match the column enum of TOffsetRows, whose values are used as indexes into these
// cells.
std::vector<foundation::TGridColumn> offsetColumns()
{
    using foundation::TCellKind;
    return {{QStringLiteral("No"), TCellKind::Number, 0, QString()},
            {QStringLiteral("Punto"), TCellKind::Text, 0, foundation::kBlankCell},
            {QStringLiteral("Distanza"), TCellKind::Real, 3, foundation::kBlankCell},
            {QStringLiteral("Squadro"), TCellKind::Real, 3, foundation::kBlankCell},
            {QStringLiteral("Descrizione"), TCellKind::Text, 0, QString()}};
}

// A bar inside a text would split it and shift the fields after it, so it becomes a space.
QString noBar(QString s)
{
    return s.replace(u'|', u' ');
}

} // namespace

TOffsetRows::TOffsetRows() : m_rows(offsetColumns(), cName) {}

// Rows count from 1; an index outside the grid gives an empty record with number 0.
TSurveyOffset TOffsetRows::Row(int r) const
{
    TSurveyOffset o;
    if (r < 1 || r > Count())
        return o;
    o.number = r;
    o.name = m_rows.Text(r, cName).trimmed();
    o.distance = m_rows.Value(r, cDistance);
    o.offset = m_rows.Value(r, cOffset);
    o.description = m_rows.Text(r, cDescription);
    return o;
}

// The number stored is the row index, whatever o.number holds.
void TOffsetRows::SetRow(int r, const TSurveyOffset &o)
{
    if (r < 1 || r > Count())
        return;
    m_rows.SetText(r, cNo, QString::number(r));
    m_rows.SetText(r, cName, o.name.trimmed().left(255));
    m_rows.SetValue(r, cDistance, o.distance);
    m_rows.SetValue(r, cOffset, o.offset);
    m_rows.SetText(r, cDescription, o.description.left(255));
}

void TOffsetRows::Append(const TSurveyOffset &o)
{
    SetRow(m_rows.Append(), o);
}

// Returns the first match, or 0 for none. Passing the row being edited as skip keeps it from
// clashing with itself; passing 0 skips nothing.
int TOffsetRows::RowOfName(const QString &name, int skip) const
{
    const QString n = name.trimmed();
    for (int r = 1; r <= Count(); ++r)
        if (r != skip && m_rows.Text(r, cName).trimmed().compare(n, Qt::CaseInsensitive) == 0)
            return r;
    return 0;
}

QStringList TOffsetRows::LoadNames(foundation::TBigIniFile &ini)
{
    QStringList names;
    for (int i = 0; i < kSlots; ++i)
        names << ini.ReadString(ListSection(), QStringLiteral("SQUADRO@") + QString::number(i), EmptySlot());
    return names;
}

void TOffsetRows::SaveNames(foundation::TBigIniFile &ini, const QStringList &names)
{
    ini.EraseSection(ListSection());
    // All slots are written: a short list is filled up with the empty slot, and names past the
    // hundredth are not saved.
    for (int i = 0; i < kSlots; ++i)
        ini.WriteString(ListSection(), QStringLiteral("SQUADRO@") + QString::number(i), names.value(i, EmptySlot()));
}

void TOffsetRows::Load(foundation::TBigIniFile &ini, const QString &set)
{
    const QString s = Section(set);
    const int n = ini.ReadCount(s);
    v1 = ini.ReadString(s, QStringLiteral("V1@"), QString());
    v2 = ini.ReadString(s, QStringLiteral("V2@"), QString());
    angle = ini.ReadFloat(s, QStringLiteral("AngoloCorr@"), 0.0);
    QList<QStringList> rows;
    const QStringList keys = m_rows.Keys();
    for (int r = 1; r <= n; ++r) {
        QStringList cells;
        // Each cell has its own key, the column key followed by the row number; a missing one
        // reads as empty text.
        for (const QString &k : keys)
            cells << ini.ReadString(s, k + QString::number(r), QString());
        rows << cells;
    }
    m_rows.SetRows(rows);
    m_rows.Renumber();
}

void TOffsetRows::Save(foundation::TBigIniFile &ini, const QString &set) const
{
    const QString s = Section(set);
    // Erased first, or a set cut from 5 rows to 3 would leave the keys of rows 4 and 5 behind.
    ini.EraseSection(s);
    ini.WriteString(s, QStringLiteral("NUM@"), QString::number(Count()));
    ini.WriteString(s, QStringLiteral("V1@"), v1);
    ini.WriteString(s, QStringLiteral("V2@"), v2);
    ini.WriteString(s, QStringLiteral("AngoloCorr@"), foundation::FloatToText5(angle));
    const QStringList keys = m_rows.Keys();
    for (int r = 1; r <= Count(); ++r)
        for (int c = 0; c < keys.size(); ++c)
            ini.WriteString(s, keys[c] + QString::number(r), m_rows.Text(r, c));
}

TBaseLine::TBaseLine(foundation::TRpoint a, foundation::TRpoint b, double angle) : m_a(a), m_b(b), m_angle(angle)
{
    double d = 0, o = 0;
    // Measuring A against its own line serves only to learn whether the line is usable; the
    // distance and offset are thrown away.
    m_valid = foundation::ToBaseLineCoords(a, b, a, d, o, angle);
}

foundation::TRpoint TBaseLine::PointAt(double distance, double offset) const
{
    foundation::TRpoint p;
    if (m_valid)
        foundation::FromBaseLineCoords(m_a, m_b, p, distance, offset, m_angle);
    return p;
}

foundation::TRpoint TBaseLine::FootAt(double distance) const
{
    return PointAt(distance, 0.0);
}

// The inverse of PointAt. Zeros also come back for an invalid line, so check Valid() to tell that
// from a point at V1.
void TBaseLine::Measure(foundation::TRpoint p, double &distance, double &offset) const
{
    distance = offset = 0.0;
    if (m_valid)
        foundation::ToBaseLineCoords(m_a, m_b, p, distance, offset, m_angle);
}

// A set without points gives no rows at all, not even its base line.
QStringList PregeoOffsetRows(const TOffsetSetData &set)
{
    QStringList rows;
    if (set.rows.empty())
        return rows;
    rows << QStringLiteral("4|") + noBar(set.v1) + u'|' + noBar(set.v2) + u'|' + foundation::FloatToText5(set.angle) + u'|';
    for (const TSurveyOffset &o : set.rows) {
        QString row = QStringLiteral("5|") + noBar(o.name) + u'|' + foundation::FloatToText3(o.distance) + u'|'
                      + foundation::FloatToText3(o.offset) + u'|' + noBar(o.description) + u'|';
        // A filled description gets a second closing bar, so both forms end in two bars: "|text||"
        // with a description and "||" without.
        if (!o.description.isEmpty())
            row += u'|';
        rows << row;
    }
    return rows;
}

std::vector<TOffsetSetData> ReadPregeoOffsetSets(const QStringList &lines, int limit, int &dropped)
{
    foundation::TmParser p;
    p.SetSeparator(u'|');
    // Assigning through the QStringList base replaces only the lines and leaves the separator set
    // above in place.
    static_cast<QStringList &>(p) = lines;
    std::vector<TOffsetSetData> sets;
    dropped = 0;
    bool current = false; // a type-5 row belongs to the set in hand, if that set was kept
    for (qsizetype i = 0; i < p.size(); ++i) {
        p.SplitLine(i);
        std::int32_t type = 0;
        if (!p.FieldInt(0, type))
            continue;
        if (type == 4) {
            if (static_cast<int>(sets.size()) >= limit) {
                ++dropped;
                // Without this, the points of a dropped set would be added to the last set kept.
                // With limit 2 and three base lines, the third is counted in dropped and its
                // points are skipped.
                current = false;
                continue;
            }
            TOffsetSetData s;
            s.v1 = p.FieldText(1).trimmed();
            s.v2 = p.FieldText(2).trimmed();
            double a = 0;
            // An angle that is unreadable, NaN or beyond 400 gon either way becomes 0, and the set
            // is still kept.
            s.angle = p.FieldFloat(3, a) && a >= -400 && a <= 400 ? a : 0.0;
            sets.push_back(s);
            // Lines of other types do not end the set, so its points may follow after them.
            current = true;
        } else if (type == 5 && current) {
            double d = 0, o = 0;
            if (!p.FieldFloat(2, d) || !p.FieldFloat(3, o))
                continue;
            TSurveyOffset row;
            row.name = p.FieldText(1).trimmed();
            row.distance = d;
            row.offset = o;
            row.description = p.FieldText(4);
            // Numbered by the points kept so far, so a skipped line leaves no gap.
            row.number = static_cast<int>(sets.back().rows.size()) + 1;
            sets.back().rows.push_back(row);
        }
    }
    return sets;
}

} // namespace survey
