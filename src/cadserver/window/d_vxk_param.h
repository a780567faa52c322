// The parametric structures of the structural program: plane trusses of six web patterns, a
// circular tank as a surface of revolution and a 3D frame of beams and columns, generated as
// groups of lines on the layers that tell the structural program what each member is, with text
// labels naming the section chosen for each member kind and its section code. The section lists
// come from the structural program's tables in its data folder.
#pragma once

#include "cadserver/engine/Cadeng.h"
#include "platform/widgets/winmsg.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;

namespace Ui {
class Tdialogo_vxk_param;
}

namespace kelvast {

class Tdialogo_vxk_param : public QDialog
{
    Q_OBJECT

public:
    using TAction = std::function<void()>;
    // Asks the CAD window for a segment; `done` runs once its two points are input points 1 and 2.
    using TSegmentRequest = std::function<void(int32_t kind, const TAction &done)>;

    // Room of the code tables: items of the section lists.
    static constexpr int kMaxListItems = 40000;
    // Sections of one concrete kind, profiles of one steel type.
    static constexpr int kMaxPerKind = 10000;
    static constexpr int kMaxProfileType = 40;

    // A top-level window owned by the CAD window; the engine is the window's.
    Tdialogo_vxk_param(QWidget *cadWindow, Tcadeng &engine, TSegmentRequest segmentRequest, platform::winmsg::THandle client);
    ~Tdialogo_vxk_param() override;

    // The seven lists filled again from the tables of the data folder (an empty folder reads none).
    void FillLists(const QString &dataFolder);

    // Each answers whether it generated; a refusal has shown its message and left the drawing as it was.
    bool GenerateTruss(int32_t kind);
    bool GenerateTank();
    bool GenerateFrame3D();

    void RequestSegment(int32_t kind);
    void GenerateAfterSegment();
    void AdaptSpanToSegment();
    void PlaceOnSegment();
    void RescaleFieldLengths();

    bool SolidifyChecked() const;
    int32_t SegmentKind() const { return m_segmentKind; }
    // Section code of item i of the truss lists and of the frame lists; 0 outside them.
    int32_t TrussCode(int i) const;
    int32_t FrameCode(int i) const;

private:
    void bindHandlers();
    void FormCreate();
    void edit_ncampiChange();
    void trussButtonClick(int32_t kind);
    void Butt_serba1Click();
    void Butt_Telaio3dClick();
    void butt_annullaClick();
    // Length of field row i of the grid; a cell that does not read counts 0.
    double fieldLength(int row) const;
    // The item whose text the list shows, selected; -1 when none matches.
    static int matchItem(QComboBox *list);
    QString label(const char *title, QComboBox *list, int item, int32_t code) const;
    void addLine(const TRpoint &a, const TRpoint &b, int32_t layer, bool toView);
    void addText(const TRpoint &p, int32_t layer, const QString &text, double height, double angle, bool toView);
    void errorBox(const char *text);

    std::unique_ptr<Ui::Tdialogo_vxk_param> ui;
    Tcadeng &m_engine;
    TSegmentRequest m_segmentRequest;
    int32_t m_segmentKind = 0;
    platform::winmsg::THandle m_client = 0;
    std::vector<int32_t> m_trussCodes, m_frameCodes;
    int32_t m_clientVersion = 22;
};

// The library's parametric dialog: null before the first opening and after a CAD window was
// created or destroyed (a dialog left over stays with the CAD window that owns it).
Tdialogo_vxk_param *ParametricDialog();
void ForgetParametricDialog();

// Creates the dialog on first use (for this window, engine, segment request and client) or
// reuses the one there is; refills its lists from the data folder and shows it.
Tdialogo_vxk_param *OpenParametricDialog(Tcadeng &engine, QWidget *cadWindow, const QString &dataFolder,
                                         platform::winmsg::THandle client,
                                         const Tdialogo_vxk_param::TSegmentRequest &segmentRequest);

} // namespace kelvast
