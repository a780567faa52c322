// The DXF writer's routines: one per part of the small fixed subset of DXF the server writes.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/safefile.h"

namespace drawing {

struct TDxfPipeline;

// One file being written. The text goes to a temporary file beside the target a few megabytes
// at a time and takes the target's place only when the end of file is written: a failed
// export never leaves half a drawing behind. Without a file name the whole text stays in
// `text`.
struct TDxfFile {
    QString fileName;
    // The text not yet handed to the temporary file.
    std::string text;
    bool open = false;
    // The temporary file (none without a file name).
    std::unique_ptr<platform::StagedFile> staged;
    // Filled by whoever writes many records, so each name is looked up once: the names of the
    // drawing's layers by index, and their encoded forms.
    QList<QString> layerNames;
    QHash<QString, QByteArray> encoded;
    // The layer of the polyline being written: its SEQEND stands on it.
    QString polylineLayer;
    // The threads that make a large file's entity text once it first reaches the temporary
    // file (none before, and none for a small file). Declared last, so they stop before the
    // temporary file goes.
    std::shared_ptr<TDxfPipeline> pipeline;
};

// Coordinates, radii, heights and angles: 6 decimals right-aligned in 12 characters (wider
// when the number needs it); bulges 9 decimals. A value that is not finite is written as 0,
// so no reader ever meets "Nan" in a coordinate.
QByteArray DxfFormatReal(double value, int decimals = 6);

// The DXF colour number of an RGB colour (red in the low byte): the numbers the reader turns
// into colours (1-6, 8, 9) for their own colours, 7 (black on white, white on black) for black
// and white, else the nearest colour of the standard 255-colour table.
int32_t DxfColourNumber(int32_t rgb);
// The RGB colour (red in the low byte) of a number of the standard colour table the writer
// matches colours in: 1-9 the named colours (7 white), 10-249 the hues, 250-255 the greys;
// black for any other number.
int32_t DxfStandardColour(int32_t number);

void DxfOpenWrite(TDxfFile &f, const QString &fileName);
void DxfWriteHeader(TDxfFile &f);
void DxfBeginTables(TDxfFile &f);
void DxfWriteLineTypeTable(TDxfFile &f);
void DxfBeginLayerTable(TDxfFile &f, int32_t count);
void DxfWriteLayer(TDxfFile &f, const QString &name, int32_t colour);
void DxfEndTable(TDxfFile &f);
void DxfWriteStyleTable(TDxfFile &f, const QString &fontFile, double height);
void DxfEndSection(TDxfFile &f);
void DxfWriteBlocks(TDxfFile &f);
void DxfBeginEntities(TDxfFile &f);
void DxfWriteLine(TDxfFile &f, const QString &layer, double x1, double y1, double z1, double x2, double y2,
                  double z2);
void DxfWriteCircle(TDxfFile &f, const QString &layer, double x, double y, double z, double r);
// Angles in degrees.
void DxfWriteArc(TDxfFile &f, const QString &layer, double x, double y, double z, double r, double a1, double a2);
// Corners c1..c4 as (x, y, z); SOLID when `solid`, else 3DFACE with its invisible-edge flags.
void DxfWriteFace(TDxfFile &f, const QString &layer, const std::array<std::array<double, 3>, 4> &corners,
                  int32_t edgeFlags, bool solid);
void DxfWritePoint(TDxfFile &f, const QString &layer, double x, double y, double z);
void DxfWriteText(TDxfFile &f, const QString &layer, const QString &text, double x, double y, double z,
                  double height, double angle);
// elevation: the level of a flat (2D) polyline's vertices, written on its head when not 0.
void DxfWritePolylineHead(TDxfFile &f, int32_t flags, const QString &layer, double elevation = 0);
void DxfWriteVertex(TDxfFile &f, const QString &layer, int32_t flags, double bulge, double x, double y, double z);
void DxfWriteSeqEnd(TDxfFile &f, const QString &layer);
void DxfEndEntities(TDxfFile &f);
// "EOF", then the extents line (without a line end) when it is not empty; writes the file.
// A file that cannot be written raises EDrawingFile.
void DxfWriteEof(TDxfFile &f, const QString &extentsLine);

// For tests and benchmarks: `threads` threads make the entity text of every file from its
// first entity, in batches of about `batchBytes` bytes of values (0 the usual size); 0 threads
// is the usual choice (from two megabytes on, one thread fewer than the processors, at most
// four), -1 none.
void DxfSetWriteThreadsForTests(int threads, std::size_t batchBytes = 0);

} // namespace drawing
