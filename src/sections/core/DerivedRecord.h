// What a result derived from the sections was made from, and the check of it against what its
// sources hold now. A section's mounting records the level, the grade line's level, the crossfall
// of the road data, the template entry and the ground it was fitted on; a ground taken from a
// terrain model records the model; the quantities of a volumes run record the state of every
// section they came from. Each part is kept by content (a digest of the data), never by date, so
// a source saved again unchanged still matches and a changed one never does.
//
// The records of a section live in the sections file under "ORIGINE_@" + code, one key per layer,
// so they travel with the section's other per-code parts (copies, deletes, renames). The
// quantities' record is a file beside the quantities file, written in the same action.
#pragma once

#include "foundation/core/BigIni.h"
#include "foundation/core/ListSezione.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace sections {

class TRoadTemplate;
class TSectionEditor;
class TQuantitiesFile;

// How one section stands against the sources of its layer's mounting and of its ground.
struct TSectionSourceCheck {
    bool noLevel = false;        // on an axis whose grade line of the layer does not reach it
    bool notMounted = false;     // fewer than two points in the layer
    bool notKnown = false;       // mounted before the record was kept: nothing to check against
    bool otherLevel = false;     // the section's level differs from the one mounted on
    bool otherGrade = false;     // the grade line's level at the section changed
    bool otherCrossfall = false; // the road data's crossfall or widening changed
    bool otherTemplate = false;  // the template entry changed in the archive (or is gone)
    bool otherGround = false;    // the ground line changed
    bool modelChanged = false;   // the ground was taken from a terrain model that changed since
    bool modelGone = false;      // ... or that no longer exists
    bool otherTrace = false;     // ... along a trace that moved since
    std::optional<double> mountedLevel; // the level the layer was mounted on, when known
    // Whether the layer's line matches everything it was made from.
    bool Matches() const
    {
        return !notMounted && !otherLevel && !otherGrade && !otherCrossfall && !otherTemplate && !otherGround && !modelChanged
               && !modelGone && !otherTrace;
    }
    // The sheet's notes, one short translated line each, of what is known not to match (empty
    // when it matches, or when nothing is known).
    QStringList Notes() const;
};

// What "Calcola da DTM" took from a model for a section: the line the model gave along the
// section's trace (TDerivedRecord::GroundDigest of it) and how it was taken.
struct TModelGround {
    QString lineDigest;
    int method = 0;          // 0 across the triangles, 1 the points near the trace, 2 the constraints
    double tolerance = 0.0;  // method 1's distance from the trace
};

// The ground a terrain model gives now along a section's trace, as TModelGround::lineDigest
// would hold it; nullopt when the model cannot be read. The program installs it (the terrain
// layer lies above this one); without it a changed model file counts as a changed ground.
using TModelGroundProbe =
    std::function<std::optional<QString>(const QString &modelFile, const foundation::TSectionRecord &section, int method, double tolerance)>;

class TDerivedRecord
{
public:
    // The file section holding the records of the section of `code`.
    static QString SectionOf(int code);
    // The prefix of that section, for the lists of a code's parts.
    static QString Prefix();

    // --- writers --------------------------------------------------------------------------
    // When the line the editor's current section was mounted with on `layer` is saved (its road
    // data and level written just before): records every source of the line. `usedTemplate`:
    // TemplateDigest of the template it was mounted with.
    static void RecordMounting(TSectionEditor &editor, int layer, const QString &usedTemplate);
    // A digest of every value of a template the mounting reads.
    static QString TemplateDigest(const TRoadTemplate &used);
    // After the current section's `layer` was taken from the terrain model stored in
    // `modelFile` and saved: the model's bytes, what it gave along the trace, the trace, the line
    // as filed, and where the model lies (relative to the sections file's folder).
    static void RecordGroundFromModel(TSectionEditor &editor, int layer, const QString &modelFile, const TModelGround &taken = {});
    // A digest of a ground line as a model gives it: offsets and levels to three decimals.
    static QString GroundDigest(const foundation::TlistSezione &line);
    static void SetModelGroundProbe(TModelGroundProbe probe);
    // The record of quantities computed from `sections` of `axis`, through an editor bound to
    // their sections file (the sections are made current in it one by one).
    static QStringList QuantitiesRecord(TSectionEditor &editor, const std::vector<foundation::TSectionRecord> &sections,
                                        const QString &axis);
    // The record file kept beside a quantities file.
    static QString QuantitiesRecordFile(const QString &quantitiesFile);

    // --- readers --------------------------------------------------------------------------
    // The editor's current section (its layers loaded) against the records of `layer`'s
    // mounting and of its ground.
    static TSectionSourceCheck CheckSection(const TSectionEditor &editor, int layer);
    // What of quantities read from `file` no longer matches the sections of `sectionsFile`:
    // the sections changed or gone since the run, the sections of the axis the run did not see,
    // and what of their mounting no longer matches its sources. Empty when all matches, or when
    // the quantities come from no axis this can check (a trench axis's templates). Quantities
    // without a record say that what they came from is not known.
    static QString CheckQuantities(const TQuantitiesFile &file, const QString &sectionsFile);

    // A digest of a text, as the records keep it.
    static QString Digest(const QString &text);
    // A digest of a file's bytes; empty when it cannot be read.
    static QString FileDigest(const QString &path);
};

} // namespace sections
