// The DXF reader: text DXF files turned into entity records, blocks expanded at their inserts.
#pragma once

#include "drawing/core/cadMemlist.h"
#include "drawing/core/cadWcp.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace drawing {

// x0, y0, width, height of the extents line the writer puts after "EOF".
using TDxfExtents = std::array<double, 4>;

// Keyword codes of the lines the reader acts on; any other line is 0.
enum TDxfKeyword : int {
    dkNone = 0,
    dk3DFace = 1,
    dkLine = 2,
    dkText = 3,
    dkCircle = 4,
    dkArc = 5,
    dkPolyline = 6,
    dkVertex = 7,
    dkSeqEnd = 8,
    dkPoint = 9,
    dkMText = 10,
    dkSolid = 11,
    dkLwPolyline = 12,
    dkSpline = 13,
    dkInsert = 14,
    dkBlock = 15,
    dkEndBlk = 16,
    dkEllipse = 17,
    dkMesh = 18,
    dkStyle = 251,
    dkEof = 252,
    dkBlocks = 253,
    dkEntities = 254,
    dkLayer = 255,
};

// The whole line compared exactly, case included.
int DxfKeywordCode(std::string_view line);

// The number cleaning of every numeric value: only "+", "-", ".", digits, "e" and "E" are kept,
// everything else (blanks, letters, commas) is dropped, and the rest must read whole as a real
// with "." as separator. False when nothing readable is left.
bool DxfCleanNumber(std::string_view text, double &value);
// A group-code line: the cleaned number rounded to the nearest integer (halves to even);
// -1 when it is no number or lies outside the int32 range.
int32_t DxfGroupCodeOf(std::string_view line);

// Makes `record` (its layer already set) the line, or the counter-clockwise arc, from P to Q
// with the given bulge (tan of a quarter of the included angle, positive counter-clockwise).
bool SegmentFromBulge(TEntityRecord &record, const TRpoint &p, const TRpoint &q, double bulge);

// The extents line: four fields of 20 characters (8 when the line is 32 or 33 characters long)
// holding x0, x1, y1, y0. False, outputs untouched, when the line is not one.
bool ParseDxfExtentsLine(const QString &line, double &x0, double &y0, double &width, double &height);

// Reads only the extents line: the name's extension becomes ".DXF"; false when that file does
// not exist, holds a single line, or its last line is no extents line. Outputs start at 0.
bool ReadDxfExtents(const QString &fileName, double &x0, double &y0, double &width, double &height);

// Block definitions of one read: upper-cased names, each with its own record list.
class TBLOCKList
{
public:
    TcadList *AddBlock(const QString &name);
    // The first block of that name, compared without regard to case; nullptr when none.
    TcadList *FindBlock(const QString &name) const;
    int Count() const { return static_cast<int>(m_lists.size()); }

private:
    std::vector<std::unique_ptr<TcadList>> m_lists;
    std::unordered_map<QString, TcadList *> m_byName;
};

// What one read needs besides the file; the outputs are written back when the read ends.
struct TDxfReadArgs {
    TcadList *target = nullptr;       // records are appended here
    TLayerTable *layers = nullptr;    // 1000 entries, in and out
    bool ownLayers = false;           // names come from the file's LAYER table
    QStringList *names = nullptr;     // receives every layer name read (may be null)
    std::vector<int32_t> *colours = nullptr; // receives the DXF colour of each name (may be null)
    double scale = 1;                 // reading scale of lengths
    double *textHeight = nullptr;     // the text-height cell (may be null)
    TDxfExtents *extents = nullptr;   // the extents line (may be null)
    QString *fontName = nullptr;      // the text style's font (may be null)
    // Set to the message for the user when the file ends before its "EOF" or at a group-code
    // line that is no number: what was whole is kept, and this says how much that was.
    // Emptied when the file is whole (may be null).
    QString *incomplete = nullptr;
    // Set to the message for the user naming, with their counts, the kinds of entity of the
    // drawing (those of the entities and of the block definitions) the reader does not draw
    // (hatches, dimensions, ...): one message for the whole read. Emptied when it left nothing
    // out (may be null).
    QString *leftOut = nullptr;
    // A read into a drawing's table (ownLayers off) with newLayers on: a layer name the table
    // does not hold takes a free layer (one still named by its number, with nothing of the
    // target on it) with that name and the file's colour for it; where none is free the entity
    // goes to layer 0, and movedToLayerZero receives how many did (may be null). With newLayers
    // off such names give layer 0.
    bool newLayers = false;
    int64_t *movedToLayerZero = nullptr;
    // A read of the file's own layers (ownLayers on) with usedLayers on: a layer name the entities
    // use that the file's LAYER table does not hold (a file without that table names its layers
    // only so) becomes a layer of its own after the table's, while the 1000 leave room; with it
    // off such names give layer 0.
    bool usedLayers = false;
    // Hears the bytes read of the file's bytes (may be null).
    TFileProgress *progress = nullptr;
};

// Appends the file's entities to args.target and returns the number of entities read. A file
// that cannot be opened, or one whose blocks would expand beyond the reader's record limit,
// raises EDrawingFile; the records appended before stay. An entity the end of the file cuts
// off is left out. An insert whose x and y factors differ turns the block's circles and arcs
// into the ellipses they become, as segments.
int32_t ReadDxf(const QString &fileName, const TDxfReadArgs &args);
// The same on a file image already in memory.
int32_t ReadDxfData(const char *data, std::size_t size, const TDxfReadArgs &args);

// Records one read may create, blocks included: a guard against inserts of blocks of inserts
// that would multiply into more memory than the machine has. 20 million at start.
void SetDxfReaderRecordLimit(int64_t limit);
int64_t DxfReaderRecordLimit();
// For tests: files from `fromFileBytes` on (0 the usual four megabytes) are read in pieces of
// at most `pieceBytes` (0 as much as the reader's buffer holds).
void DxfSetReadPiecesForTests(std::size_t fromFileBytes, std::size_t pieceBytes);
// For tests: the threads that make a large file's pairs ahead (0 as the processors allow, -1
// none: the pairs are then made on the reading's own thread).
void DxfSetReadThreadsForTests(int threads);
// For tests: reads of a large file reaching `fromOffset` fail as a failing disk's do (SIZE_MAX:
// none fail).
void DxfSetReadFailureForTests(std::size_t fromOffset);

// A record list read from one DXF file, with its own layer table.
class TDXFList : public TcadList
{
public:
    using TWarning = std::function<void(const QString &)>;

    // `table` null: 1000 fresh layers named "0".."999" and the file's own layer names and
    // colours, those of its LAYER table first, then those only its entities name. A read that fails shows `warn` "ERROR READER DXF FILE " and keeps what was read;
    // a file cut short shows the reader's message on what it kept.
    TDXFList(const QString &fileName, double scale, const TLayerTable *table, QString &fontName,
             const TWarning &warn = {});
    ~TDXFList() override;

    // The colour of a DXF colour number: the standard table's (the writer's), 7 black; black for
    // 0 (by block), 256 (by layer) and every number outside 1..255, a negative one included.
    static int32_t AciToColor(int32_t colour);

    std::unique_ptr<TLayerTable> LayerTable;
    QStringList LayerNames;
    std::vector<int32_t> LayerColours;
    TDxfExtents Extents{};
    // The kinds of entity the read left out, with their counts (the reader's message; empty
    // when it left nothing out).
    QString LeftOut;
};

// Gives a layer the colour its DXF LAYER entry carries (group 62), pen and fill: a layer turned
// off carries its number negated. 0 (by block), 256 (by layer) and numbers beyond the table
// carry no colour and leave the layer's own, as does a number the layer's own colour is written
// as (so a round trip keeps the exact colour). True when the colour changed.
bool DxfTakeLayerColour(TLayerRecord &layer, int32_t number);

} // namespace drawing
