// The longitudinal profile sheet of an axis: a framed CAD drawing with the ground line, the
// design lines of the project layers and the terrain-model profiles between a bottom band of
// data rows (levels, distances, progressives, hectometres, the rows of the style) and a top
// band of grade-line rows. The profile dialog prepares the input; the sheet draws it through
// the CAD automation object only.
#pragma once

#include "alignment/core/AxesList.h"
#include "foundation/core/ListSezione.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kelvast {
class IComKelvast;
}

namespace alignment {

class IAxisSections;

// The settings of the profile sheets, kept in the project's .TOP file. Reals are stored as
// text; an unconvertible text reads as 0.
struct TProfileSettings {
    double textHeight = 0.2;          // PROFILI / DIMTESTO@
    double scaleX = 1000.0;           // PROFILI / SCALAX@, denominator of the progressives' scale
    double scaleY = 100.0;            // PROFILI / SCALAY@, denominator of the levels' scale
    double rowHeight = 1.0;           // PROFILI / DIMRIGO@
    double pageHeight = 20.0;         // PROFILI / HPAGINA@
    QString extraRow;                 // PROFILI / RIGASUPP@ (at most 255 characters)
    int decimals = 3;                 // PROFILI / NCIFRE@
    bool levelDifferences = false;    // PROFILI / FLAGDISLIVELLI@
    bool drawnDifferences = false;    // PROFILI / FLAGTRACCIADISLIVELLI@
    bool verticalStakes = false;      // PROFILI / FLAGPICCHETTIVERT@
    double symbolSize = 1.0;          // CODICI / DIMSIM@
    int layerCount = 0;               // STRATI / NUM@
    std::vector<bool> layerDrawn;     // STRATI / FLAGPROFILI@1 .. FLAGPROFILI@<NUM@>: layer r-1 drawn
};

// "Profilo Stradale - Generico" and "Profilo tipo Rete Tecnologica", in the order of the
// style list.
enum class TProfileStyle { Road = 0, Network = 1 };

// One profile per project layer, index = layer number (0 the ground). Each list carries its
// layer number as its tag once the sheet has started, so that it keeps its caption after the
// layers not drawn have been removed.
using TProfileLists = std::vector<std::unique_ptr<foundation::TlistSezione>>;

// An item of the terrain-model profiles list: the layer whose profile file exists for the axis.
// Item k (0-based, position in the list) is drawn on CAD layer 34 + k when ticked.
struct TTerrainProfileItem {
    QString layerName;
    bool ticked = false;
};

// Where the sheet reports its progress: the dialog's status label, layer label and progress bar.
class IProfileSheetProgress
{
public:
    virtual ~IProfileSheetProgress() = default;
    virtual void Status(const QString &translatedText) = 0;
    virtual void CurrentLayer(const QString &layerName) = 0;
    virtual void ProgressRange(int minimum, int maximum) = 0;
    virtual void ProgressPosition(int position) = 0;
};

struct TProfileSheetInput {
    TProfileSettings settings;
    TAxisRecord axis;                  // copy of the chosen axis (name and kind)
    // Owned by the dialog. The sheet removes the layers not drawn from these three lists
    // (and keeps them aligned), so a new drawing needs a new preparation of the axis.
    TProfileLists *sectionProfiles = nullptr; // point i = section i of the axis on that layer
    TProfileLists *designProfiles = nullptr;  // entry 0 empty; section points + densified grade line
    TProfileLists *gradeLines = nullptr;      // the grade lines editor's per-layer grade lines
    QStringList layerNames;            // caption of each project layer (the layer menu's items)
    QString polFile;                   // the project's .POL file (for the terrain profile files)
    int firstSection = -1;             // 1-based; negative: from the first section
    int lastSection = -1;              // 1-based; negative: to the last section
    TProfileStyle style = TProfileStyle::Road;
    bool automaticDatum = true;        // "Quota minima automatica"
    double datum = 0.0;                // the typed reference level, when not automatic
    std::vector<TTerrainProfileItem> terrainItems;
    IAxisSections *sections = nullptr; // the sections form of the axis; may be null
    kelvast::IComKelvast *cad = nullptr;
    IProfileSheetProgress *progress = nullptr; // may be null
};

// Defined with the editors (it talks to the CAD server and shows its warning through the dialog
// seam). Draws the sheet of the input's style into the drawing open in the CAD server. Nothing is
// drawn for fewer than 3 sections. A CAD call that fails raises (EOleSysError) after the
// sheet's group has been closed and the screen updates resumed; a member the CAD module does
// not offer yet is reported and skipped.
void DrawProfileSheet(TProfileSheetInput &input);

} // namespace alignment
