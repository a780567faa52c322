// What the grade lines editor asks of the sections of the current axis. The sections window of
// an axis implements it; the grade lines editor holds it and copes with its absence.
#pragma once

#include "alignment/core/AxesList.h"
#include "foundation/core/ListSezione.h"

#include <QString>
#include <cstdint>

namespace alignment {

class TPercors;
struct TCrossfallEntry;

// The structure symbol of a section: the manhole of a trench template or the pier of a viaduct.
struct TSimProfiloPlan {
    bool valid = false;       // the section of a network axis was computed with a trench template
    bool hasSymbol = false;   // the section carries a manhole or a pier
    double progressive = 0.0;
    std::int32_t topLayer = 0;
    std::int32_t bottomLayer = 0;
    double widthA = 0.0;      // manhole side A; 0 for a pier
    double sideB = 0.0;       // manhole side B; for a pier the level of its foot
    double topLevel = 0.0;    // manhole top; for a pier its top
    double baseLevel = 0.0;   // manhole base
    double trenchBottom = 0.0;
    double pipeDiameter = 0.0;
    double pipeBedLevel = 0.0; // the pipe laying level
    QString profileSymbol;    // "POZZETTO_PROFILO1", "PILAVIADOTTO"
    QString planSymbol;
    QString description;
};

// The crossfall nodes of an axis, in order of progressive.
class ICrossfallNodes
{
public:
    virtual ~ICrossfallNodes() = default;
    virtual int NodeCount() const = 0;
    // Node i from 0; a zeroed entry outside the nodes.
    virtual TCrossfallEntry NodeEntry(int i) const = 0;
};

// The crossfall nodes editor as the sections of an axis use it: the axis it edits and the
// crossfalls interpolated at a progressive.
class ICrossfallEditor : public ICrossfallNodes
{
public:
    // A road axis (kind 1) only: takes the record and loads its nodes.
    virtual void SetAxis(const TAxisRecord &axis) = 0;
    // Left and right crossfall at a progressive, interpolated between the nodes.
    virtual TCrossfallEntry CrossfallAt(double progressive) const = 0;
};

class IAxisSections
{
public:
    virtual ~IAxisSections() = default;

    // Makes the axis current and lists its sections (rows 1 to count - 1 of the sections grid).
    virtual void SetAxis(const TAxisRecord &axis) = 0;
    // Rows of the sections grid, the heading row included.
    virtual int GridRowCount() const = 0;
    // The path of the current axis, null when there is none.
    virtual TPercors *AxisPath() const = 0;
    // The road type code of the current axis; -1 when unknown.
    virtual std::int32_t RoadCategory() const = 0;
    // The profile point of the section of grid row n on layer i: name, comment, progressive,
    // and the level with the flag set when the section has a level on that layer. Flag and
    // radius cleared; nothing more for a row that holds no section.
    virtual void SectionProfilePoint(int layer, int row, foundation::TSectionPoint &point) const = 0;
    // Sets (or clears) level i of the section of grid row n.
    virtual void SetSectionLevel(int layer, int row, bool set, double level) = 0;
    // The profile point of a row of the project's sections list, labelled axis:name\comment.
    virtual void ListRowProfilePoint(int layer, int listRow, foundation::TSectionPoint &point) const = 0;
    // The sections-list rows related to grid row n (0 for none); false when n holds no section.
    virtual bool RelatedSections(int row, int &leftChild, int &parent, int &rightChild) const = 0;
    // A new section of the axis at the progressive, the other levels interpolated from its
    // neighbours; false, after its own message where it has one, when nothing was inserted.
    virtual bool InsertSectionAt(const QString &name, const QString &comment, double groundLevel, bool hasGroundLevel,
                                 double progressive) = 0;
    // Saves the sections with the levels set meanwhile.
    virtual void SaveAll() = 0;
    // The structure symbol of the section of grid row n; an all-zero record when it has none.
    virtual void StructureSymbol(int row, TSimProfiloPlan &structure) const = 0;
    // The crossfall nodes of the current axis, null when the axis has no crossfall form.
    virtual const ICrossfallNodes *CrossfallForm() const = 0;
    // What of the sections' derived lines (their mounting, their ground from a terrain model)
    // no longer matches what it was made from, translated; empty when all matches.
    virtual QString DerivedSourcesText() { return {}; }
};

} // namespace alignment
