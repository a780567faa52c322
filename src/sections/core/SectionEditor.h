// The section editor without its window: the current section, one point list per layer, the
// point rows of the layer being edited, and the per-section parts of the sections file.
#pragma once

#include "foundation/core/ListSezione.h"
#include "foundation/core/TOPOGTYPES.h"
#include "sections/core/SectionRoadData.h"
#include "sections/core/SectionsStore.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sections {

inline constexpr int kPointColumnCount = 4;

// "No", "PICCHETTO", "PROG", "QUOTA": the point grid's headers, also the keys of a layer.
const std::array<QString, kPointColumnCount> &PointHeaderTexts();
int PointColumnWidth(int column);
// "No", "PARZIALI", "DISLIVELLO" and their widths.
const std::array<QString, 3> &PartialHeaderTexts();
int PartialColumnWidth(int column);

// The error shown when a point's offset is out of order with its neighbours (translated).
QString WrongOffsetMessage();

// Part of the section cut away: 0 none, 1 left of Left, 2 right of Right, 3 both.
struct TClipping {
    std::int32_t Flag = 0;
    double Left = -1e100;
    double Right = 1e100;
};

// How the current section relates to its master section.
struct TMasterFrame {
    bool Valid = false;
    double Angle = 0.0;
    double Shift = 0.0;          // this section's origin in the master's offset frame
    double MasterDistance = 0.0; // along the master from its origin to the meeting point
    bool SameDirection = true;
    foundation::TRpoint MeetingPoint;
};

struct TPointRow {
    std::int32_t number = 0; // 0: not a point row
    QString name;
    double offset = 0.0;
    double level = 0.0;
};

enum class TWriteResult { Written, Ignored, OutOfOrder };

struct TEditorSettings {
    double TextSize = 0.2;
    double ScaleX = 1000.0;
    double ScaleY = 100.0;
    double RuleSize = 1.0;
    std::int32_t Decimals = 3;
    bool ShowProgressive = false;
    bool DrawScale = true;
    std::int32_t LevelPrintMode = 0;
    double SheetHeight = 20.0;
    double SymbolScale = 1.0;
};

struct TLayerFlags {
    bool crossSections = true;
    bool profiles = true;
};

struct TAreaPair {
    int a = -1;
    int b = -1;
};

struct TPairAreas {
    double fill = 0.0; // 0 or negative
    double cut = 0.0;
    QString fillText;
    QString cutText;
};

struct TPairAreasNamed : TPairAreas {
    QString name;
};

struct TPartialRow {
    double partial = 0.0;
    double difference = 0.0;
    // The stake name of the point the row was made from; empty for a row added on the page.
    QString name;
};

struct TPartialGrids {
    std::vector<TPartialRow> left;  // from the origin outwards
    std::vector<TPartialRow> right; // from the origin outwards
};

struct TPointSuggestion {
    QString name;
    double offset = 0.0;
    double level = 0.0;
};

struct TRowRange {
    int first = 0;
    int last = 0;
};

// A copy of layers a and b, each completed with the breakpoints of the other and their
// crossings.
struct TMergedLayers {
    std::unique_ptr<foundation::TlistSezione> a;
    std::unique_ptr<foundation::TlistSezione> b;
};

class TSectionEditor
{
public:
    TSectionEditor();
    ~TSectionEditor();
    TSectionEditor(const TSectionEditor &) = delete;
    TSectionEditor &operator=(const TSectionEditor &) = delete;

    // --- binding ---------------------------------------------------------------------------
    // Resets every state and binds to the sections file; an empty path lets go of the file,
    // which is written back when anything was saved. The window clears the CAD server's
    // recorded command text alongside.
    void ResetForFile(const QString &path, bool unattended, bool redrawOnLoad);
    void ReadProjectSettings();
    // Opens the shared store of the bound file (an absent file reads empty and is written once
    // something is saved); CloseStore writes it back and lets go, never raising (a failure goes to
    // the write-failure handler).
    void OpenStore();
    void CloseStore();
    // What was saved into the store written to the file now (EInOutError when it cannot be).
    void FlushStore();
    void ClearEditor();
    TSectionsStore *Store() const { return m_store.get(); }
    const QString &SectionsFile() const { return m_sectionsFile; }
    bool Unattended() const { return m_unattended; }
    void SetUnattended(bool on) { m_unattended = on; }
    bool RedrawOnLoad() const { return m_redrawOnLoad; }
    void SetDrawModes(bool executiveView, bool applyClipping);
    bool ExecutiveView() const { return m_executiveView; }
    bool ApplyClippingFlag() const { return m_applyClippingFlag; }
    const TEditorSettings &Settings() const { return m_settings; }
    const std::vector<TLayerFlags> &LayerFlags() const { return m_layerFlags; }
    const std::vector<TAreaPair> &AreaPairs() const { return m_areaPairs; }
    const QStringList &AreaPairNames() const { return m_areaPairNames; }

    // The layers menu: captions in order and the ticked item (-1 none). The ticked item becomes
    // the current layer at the next ResetForFile or LoadLayers; the points loaded stay with
    // the layer they were loaded for, so they are saved under it.
    void SetLayerMenu(const QStringList &names, int ticked);
    QString LayerName(int index) const;
    QString CurrentLayerName() const;
    int CurrentLayerIndex() const;
    int LayerCount() const { return static_cast<int>(m_layerLists.size()); }

    // --- the current section ---------------------------------------------------------------
    void SetSection(const foundation::TSectionRecord &record) { m_section = record; }
    const foundation::TSectionRecord &GetSection() const { return m_section; }
    void SetSectionAndRowCount(const foundation::TSectionRecord &record, int rows);
    // "SEZIONE n° : 3 Nome = S3 Quota : 12.500" (translated words).
    QString OpenCaption() const;
    // "SEZ :S3 Prog. 10.000 Quota : 12.500".
    QString SetSectionCaption() const;

    // Reads every layer, the clipping and the command text of the current section. Answers
    // the command text for the CAD server, each line followed by CR LF.
    QString LoadLayers();
    // What the last LoadLayers refused of a damaged file (counts beyond the lines of their
    // section, numbers that are no finite number), as the user's message; empty when whole.
    QString LoadDamageMessage() const;
    // Writes the command text, the clipping, the current layer and the clipping handed on to
    // child sections into the store. Nothing without a store or a section code. With toFile the
    // store is written to its file too: a write that fails raises, and the layer then still
    // counts as changed (ChangedSinceLoad), so the next close asks again.
    void SaveLayer(const QString &commandText, bool toFile = false);
    // A save with that command text would write something other than the last LoadLayers read
    // or the last SaveLayer wrote: the points of the current layer (blank rows and row numbers
    // left out), the clipping, the command text (as stored), or related clippings worked out
    // since. False where a save writes nothing (no store, no section).
    bool ChangedSinceLoad(const QString &commandText) const;
    // The command text as SaveLayer stores it and LoadLayers gives it back: empty lines left
    // out, a line starting with "[" led by one blank so that it opens no section of the file.
    static QString StoredCommandText(const QString &text);

    // Layer i trimmed to the clipping (the trim stays); the current layer is rebuilt from the
    // point rows. nullptr outside 0..count-1. The list belongs to the editor.
    foundation::TlistSezione *LayerList(int index);
    foundation::TlistSezione *StoredLayerList(int index);
    void RebuildCurrentList();
    foundation::TlistSezione *LayerPlacedOnTrace(int index);
    // x, or the previous value + 1e-5 when x is within 0.001 of it; the answer becomes the
    // previous value. Start with -1e300.
    static double SeparateOffset(double &previous, double x);
    static int LayerCadLayer(int index);

    // --- point rows ------------------------------------------------------------------------
    int PointCount() const { return static_cast<int>(m_points.size()) - 1; }
    bool IsPointRow(int row) const { return row >= 1 && row <= PointCount(); }
    QString PointCell(int column, int row) const;
    void SetPointRowCount(int rows);
    TPointRow GetPointRow(int row) const;
    foundation::TRpoint PointOfRow(int row) const;
    TWriteResult WritePointRow(int row, std::int32_t number, const QString &name, double offset, double level);
    TWriteResult SetPointRow(int row, const foundation::TSectionPoint &point);
    void FillGridFromList(const foundation::TlistSezione &list);
    // A blank row after `current` (the last row when it is not a point row); answers it.
    int InsertBlankRow(int current);
    bool IsBlankRow(int row) const;
    void RemoveBlankRows();
    void DeleteRows(int first, int last);
    void ReverseRows();
    // Grid row nearest in |offset - x| + |level - y|; -1 without rows.
    int NearestPointRow(double x, double y) const;
    TPointSuggestion SuggestNewPoint(int row, const QString &prefix, int counter) const;

    // --- partial distances -----------------------------------------------------------------
    TPartialGrids FillPartialGrids() const;
    // Rebuilds the point rows; answers false when a point was refused for its offset order.
    bool PointsFromPartialGrids(const TPartialGrids &grids);

    // --- areas and layers ------------------------------------------------------------------
    std::optional<double> LevelAtOffset(double x);
    TMergedLayers MergeLayerBreakpoints(int a, int b);
    static void LayerDifference(const foundation::TlistSezione &l1, const foundation::TlistSezione &l2,
                                foundation::TlistSezione &out);
    // Without texts the formulas of the areas are left out (the sums are the same).
    TPairAreas LayerPairAreas(int a, int b, bool texts = true);
    std::vector<TPairAreasNamed> AllPairAreas();
    void AreaReport(QStringList &lines);
    void CurrentMinusProject(foundation::TlistSezione &out);
    // The current list becomes layer 0 and the stored project list layer 1, each completed with
    // the other's breakpoints and their crossings; false (nothing changed) when either is missing.
    bool MergeGroundAndProject();
    void GroundMinusProject(foundation::TlistSezione &out);
    // The current list as it stands (after RebuildCurrentList or MergeGroundAndProject).
    foundation::TlistSezione &CurrentList() { return *m_currentList; }

    // --- clipping and related sections -----------------------------------------------------
    void ApplyClipping(foundation::TlistSezione &list) const;
    const TClipping &GetClipping() const { return m_clipping; }
    void SetClipping(const TClipping &clipping) { m_clipping = clipping; }
    // The refusal of the clipping box for a child section (translated), empty when allowed.
    QString ClipBoxRefusal() const;
    void ClipBoxFromPoints(double x1, double x2);
    void ReferToMasterSection(const foundation::TSectionRecord &master);
    const TMasterFrame &GetMasterFrame() const { return m_masterFrame; }
    void SetRelatedFrames(const TMasterFrame &left, const TMasterFrame &right);
    bool RelatedFramesSet() const { return m_relatedFramesSet; }
    void SaveRelatedClipping();
    // The clipping handed to a child: its side, its frame and the master's clipping.
    static TClipping RelatedClipping(bool leftChild, const TMasterFrame &childFrame, const TClipping &master);

    // --- tools -----------------------------------------------------------------------------
    void ApplyBenching(double riserSlope, double minimumSlope, double treadLength);
    void CopyLevelsFromLayer(int index, double delta);
    std::optional<TRowRange> SelectRowsInBox(double x1, double x2) const;
    bool TranslateSelectedRows(int top, int bottom, double dx, double dy, bool nodes);
    // Points 1..n of the server's buffer (x offset, y level); false with fewer than 2.
    bool LoadExtractedPoints(const std::vector<foundation::TRpoint> &points);

    // --- road and wall data ----------------------------------------------------------------
    QString RoadDataSection() const;
    QString WallDataSection() const;
    TSectionRoadData ReadRoadData();
    void WriteRoadData(const TSectionRoadData &data);
    TSectionWallData ReadWallData();
    void WriteWallData(const TSectionWallData &data);

    // --- a mounting taken and not saved yet --------------------------------------------------
    // What a template mounted on the current section gave besides its points: held here until
    // the layer is saved, and only then written into the store with the line (its road data,
    // walls, the level it was mounted on and the record of its sources), so a mounting answered
    // "No" leaves the store and the file as they were. Read back by ReadRoadData and ReadWallData
    // meanwhile. Dropped when the section or its layers are loaded again.
    struct TPendingMount {
        std::int32_t code = 0;
        int layer = 0;
        TSectionRoadData road;
        TSectionWallData walls;
        QString templateDigest; // TDerivedRecord::TemplateDigest of the template used
    };
    void HoldMount(const TPendingMount &mount);
    bool HasPendingMount() const;

    // --- input and drawing state kept for the window ---------------------------------------
    std::int32_t InputMode = 0;
    std::int32_t InputCode = 0;
    std::int32_t PickCount = 0;
    bool VertexInputStarted = false;
    std::int64_t DrawnGroup = 0;

private:
    double currentLevel() const;
    std::unique_ptr<foundation::TlistSezione> newList() const;
    void clearPointGrid();

    foundation::TSectionRecord m_section;
    std::vector<std::unique_ptr<foundation::TlistSezione>> m_layerLists;
    std::unique_ptr<foundation::TlistSezione> m_currentList;
    std::unique_ptr<foundation::TlistSezione> m_placedList;
    std::shared_ptr<TSectionsStore> m_store;
    QString m_sectionsFile;
    bool m_unattended = false;
    bool m_redrawOnLoad = true;
    bool m_executiveView = false;
    bool m_applyClippingFlag = true;
    TClipping m_clipping;
    TMasterFrame m_masterFrame;
    TMasterFrame m_relatedLeft;
    TMasterFrame m_relatedRight;
    bool m_relatedFramesSet = false;
    TEditorSettings m_settings;
    std::vector<TLayerFlags> m_layerFlags;
    std::vector<TAreaPair> m_areaPairs;
    QStringList m_areaPairNames;
    QStringList m_loadDamage;
    QStringList m_layerNames;
    // The layer being edited (the one the grid was loaded for) and the menu's ticked item.
    int m_tickedLayer = -1;
    int m_menuLayer = -1;
    bool m_layerLoaded = false;
    // Row 0 is the header.
    std::vector<std::array<QString, kPointColumnCount>> m_points;
    // What the store holds for the current section after the last load or save.
    struct TSavedLayer {
        std::vector<std::array<QString, kPointColumnCount>> points;
        QString commands;
        TClipping clipping;
        bool relatedFramesSet = false;
    };
    TSavedLayer savedLayer(const QString &commandText) const;
    TSavedLayer m_saved;
    std::optional<TPendingMount> m_pendingMount;
    // The held mounting written into the store (SaveLayer).
    void writePendingMount();
};

} // namespace sections
