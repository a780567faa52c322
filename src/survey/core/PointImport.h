// Points brought into the points book from outside files: delimited text, Leica coordinate and
// GSI files, the structural sibling's fixed-wire file and DXF drawings (points, lines,
// polylines cut at a step, faces and block insertions, optionally with constrained edges).
#pragma once

#include "foundation/core/LineAccount.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace drawing {
class TDXFList;
struct TEntityRecord;
} // namespace drawing

namespace survey {

class TPointBook;
using foundation::TRpoint;

// Column orders of delimited text: 0 name E N Q [descr], 1 E N Q name [descr],
// 2 name E N Q code [descr], 3 E N Q name code [descr].
inline constexpr int kTextOrders = 4;

// How a reader offers its points: strict takes a point only when nothing clashes;
// coordinates-only takes it unless it clashes on position (it then gets the default name).
enum class TAcceptance { Strict, CoordinatesOnly };

// The separator the text filter proposes, from the middle line of a file of more than two
// lines: tab, ';', ',', '|' or blank, in that order of preference. A null character means
// "Esplicito" (no guess).
QChar GuessSeparator(const QStringList &lines, const QString &fileName);

// Why a text reader leaves a line out, as its account names the lines.
inline constexpr const char *UnreadableLineText = "Non leggibili";   // no point read from it (coordinates, name)
inline constexpr const char *NameTakenText = "Nome già presente nel libretto"; // a point of that name elsewhere
inline constexpr const char *PlaceTakenText = "Punto già presente nel libretto nella stessa posizione";
inline constexpr const char *NoFreeNameText = "nessun nome libero per il punto";
inline constexpr const char *IncompleteCoordinatesText = "Coordinate incomplete (E, N e Q)";

// What a text reader made of each line of its file: the account (blank lines and, in GSI files,
// lines without coordinates are records not used), and the numbers (from 1) of the lines left
// out for one reason.
struct TImportLeftOut {
    foundation::TLineAccount lines;
    std::vector<int> For(const char *reason) const;
    bool Empty() const { return lines.LeftOutCount() == 0; }
};

// Each reader answers the number of points added. Files that cannot be read raise EInOutError;
// the points added so far stay. Every line of the file has its verdict in *leftOut.
int ImportDelimitedText(TPointBook &book, const QString &file, QChar separator, int order, TImportLeftOut *leftOut = nullptr);
int ImportCoo(TPointBook &book, const QString &file, TImportLeftOut *leftOut = nullptr);
int ImportGsi(TPointBook &book, const QString &file, TImportLeftOut *leftOut = nullptr);
// The fixed-wire file's lines are its records of ten bytes.
int ImportFixedWires(TPointBook &book, const QString &file, TImportLeftOut *leftOut = nullptr);

// A GSI length value in metres, as the recorder window reads it (GsiLength of a TGsiWord): the
// word's digits scaled by its unit digit (0 millimetres, 1 thousandths of a foot, 6 tenths of
// a millimetre, 7 ten-thousandths of a foot, 8 hundredths of a millimetre; no digit or any
// other digit: millimetres). A line whose 81, 82 or 83 does not read in full (GsiValueReads)
// gives no point and is named among the lines left out.
double GsiLength(const QString &word);

// The DXF filter: the entities of one file, which layers take part, and the walks over
// polylines and block insertions.
class TDxfFilter
{
public:
    TDxfFilter();
    ~TDxfFilter();
    // A file the reader cannot read leaves no entities (warn receives the reader's message).
    void LoadDxf(const QString &file, const std::function<void(const QString &)> &warn = {});
    int EntityCount() const;
    // The kinds of entity the reader does not draw, with their counts (the reader's message;
    // empty when it left none out).
    QString LeftOutKinds() const;
    const QStringList &LayerNames() const;
    bool LayerActive(int layer) const;
    void SetLayerActive(int layer, bool active);
    void SetAllLayers(bool active);
    // The entity's kind (0 for an entity on an inactive or unknown layer) and its record.
    int GetEntity(int index, drawing::TEntityRecord &record) const;

    double Step = 50.0;    // polyline step, metres
    QString BlockName = QStringLiteral("NOME BLOCCO");
    // The vertices of the next "POLILINEA" group on an active layer, at the step: -1 none left.
    int NextDiscretizedPolyline();
    TRpoint PolylineVertex(int i) const;
    // The insertion point of the next insertion of BlockName on an active layer.
    bool NextBlockInsertion(TRpoint &point);
    void ResetCursors();
    // The group head of the polyline given last, and its group end.
    int PolylineHead() const { return m_polylineCursor; }
    int PolylineEnd() const;
    // The group head of the block insertion given last (its placement follows it).
    int BlockHead() const { return m_blockCursor; }

private:
    std::unique_ptr<drawing::TDXFList> m_list;
    QStringList m_emptyNames;
    std::vector<bool> m_active;
    std::vector<TRpoint> m_vertices;
    int m_polylineCursor = -1;
    int m_blockCursor = -1;
};

struct TDxfImportChoice {
    int pointItem = 0; // 0 none, 1 POINT, 2 TEXT as comment, 3 TEXT as name, 4 2D TEXT as elevation
    int lineItem = 0;  // 0 none, 1 lines, 2 polylines at the step, 3 faces, 4 block insertions
    bool constraints = false;
};
// The DXF import of a loaded filter. With constraints the edges replace those of the points
// file's ".VIN". All points are drawn with zoom at the end. `account` (the entities in the
// filter's order are its lines) receives what became of each entity: read, of a kind or on a
// layer not asked for, or left out with why (a point, or a vertex of a line or face, that the
// book refused: on the place of an earlier point, a name taken).
int ImportDxf(TPointBook &book, TDxfFilter &filter, const TDxfImportChoice &choice, foundation::TLineAccount *account = nullptr);

} // namespace survey
