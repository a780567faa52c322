// Offset surveys: points measured by a distance along a base line between two points of the
// points book and an offset square to it. A project keeps up to 100 sets in its ".TOPOGRAFIA"
// file: the list of their names and one section per set.
#pragma once

#include "foundation/core/GridRows.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace foundation {
class TBigIniFile;
}

namespace survey {

struct TSurveyOffset {
    int number = 0;
    QString name;
    double distance = 0.0; // along the base line
    double offset = 0.0;   // square to it, positive to the right of V1 -> V2
    QString description;
};

// A set as the cadastral field book carries it.
struct TOffsetSetData {
    QString v1, v2;
    double angle = 0.0; // correction angle, gon
    std::vector<TSurveyOffset> rows;
};

class TOffsetRows
{
public:
    enum { cNo, cName, cDistance, cOffset, cDescription };
    static constexpr int kSlots = 100;
    static QString EmptySlot() { return QStringLiteral("______________"); }
    static QString SetName(const QString &v1, const QString &v2) { return v1 + QStringLiteral(" , ") + v2; }
    static QString Section(const QString &set) { return QStringLiteral("SQUADRO@") + set; }
    static QString ListSection() { return QStringLiteral("LISTASQUADRI"); }

    TOffsetRows();
    foundation::TGridRows &Rows() { return m_rows; }
    const foundation::TGridRows &Rows() const { return m_rows; }
    int Count() const { return m_rows.Count(); }
    TSurveyOffset Row(int r) const;
    void SetRow(int r, const TSurveyOffset &o);
    void Append(const TSurveyOffset &o);
    int RowOfName(const QString &name, int skip) const;

    // The 100 set names (missing ones read as the empty slot).
    static QStringList LoadNames(foundation::TBigIniFile &ini);
    static void SaveNames(foundation::TBigIniFile &ini, const QStringList &names);
    // A set's section: base line, angle and rows.
    void Load(foundation::TBigIniFile &ini, const QString &set);
    void Save(foundation::TBigIniFile &ini, const QString &set) const;

    QString v1, v2;
    double angle = 0.0;

private:
    foundation::TGridRows m_rows;
};

// The base line of a set: V1 and V2 in plan, V2 turned about V1 by the correction angle
// (clockwise, gon). Invalid when either point is missing or they lie closer than 0.01.
class TBaseLine
{
public:
    TBaseLine() = default;
    TBaseLine(foundation::TRpoint a, foundation::TRpoint b, double angle);
    bool Valid() const { return m_valid; }
    // A + distance w + offset r (elevation 0); zeros without a valid line.
    foundation::TRpoint PointAt(double distance, double offset) const;
    foundation::TRpoint FootAt(double distance) const;
    void Measure(foundation::TRpoint p, double &distance, double &offset) const;

private:
    foundation::TRpoint m_a, m_b;
    double m_angle = 0.0;
    bool m_valid = false;
};

// Cadastral rows of a set: a type-4 row for the base line, a type-5 row per point.
QStringList PregeoOffsetRows(const TOffsetSetData &set);
// The sets of a field book in order; at most `limit` are kept, `dropped` counts the base lines
// left out past it. A type-5 row before any type-4 row, or with a distance or offset that is no
// number, is skipped.
std::vector<TOffsetSetData> ReadPregeoOffsetSets(const QStringList &lines, int limit, int &dropped);

} // namespace survey
