// The terrain model dialog: one engine, the project's points and constraints loaded into it, the
// points and triangles shown, the project's terrain settings, and every product from its toolbar.
#pragma once

#include "terrain/core/DtmInput.h"
#include "terrain/core/dtm_eng.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <memory>
#include <vector>

namespace Ui {
class Dialogo_DTM;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class IPointsBook;
}

namespace terrain {

class IContoursList;
class IContourVertices;

// The windows a start hands the dialog; each may be absent.
struct TDtmWindows {
    foundation::IPointsBook *book = nullptr; // the points book: label style, filter polygon look-ups
    IDtmPointsBook *enginePoints = nullptr;  // what the engine asks of the same book
    IDtmSectionsList *sections = nullptr;
    IDtmSectionEditor *sectionEditor = nullptr;
    IDtmEdgeRows *edges = nullptr;
    IDtmBoundaryRows *boundary = nullptr;
    IContoursList *contours = nullptr;
    IContourVertices *contourVertices = nullptr;
    IDtmAxis *axis = nullptr;
};

// The results of a volume computation, by name.
struct TDtmVolumes {
    bool computed = false;
    double meanDifference = 0; // the net volume over the area
    double area = 0;
    double cut = 0;
    double fill = 0; // negative
    double outside = 0; // of the design model's area, off the other model (not measured)
};

class TDialogo_DTM : public QDialog, public IDtmMemo
{
    Q_OBJECT

public:
    explicit TDialogo_DTM(QWidget *owner = nullptr);
    ~TDialogo_DTM() override;

    TDtm_Eng &Engine() { return *m_engine; }
    // Empty unless the start refused the points (more than the model takes): then the reason.
    const QString &Refusal() const { return m_refusal; }

    void StartDtm(const QString &pointsFile, kelvast::IComKelvast *cad, const TDtmWindows &windows);
    void StartModel3D(const QString &modelBase, const QString &suffix, kelvast::IComKelvast *cad, const TDtmWindows &windows);
    TModelResult ComputeSections();
    void ComparePointLevels(TDtm_Eng &other, QStringList &listing);
    TDtmVolumes ComputeVolumes(QStringList &listing, int drawMode, TDtm_Eng &other);
    TModelResult ComputeProfile(const QString &name, double step, double precision);
    TModelResult ComputeAxisLevels(int layer);

    // The "DTM" settings as the controls hold them, and back.
    TDtmSettings Settings() const;
    void ShowSettings(const TDtmSettings &settings);
    void ReadSettings();
    void WriteSettings();

    // The memo lines the engine writes (1 the phase, 2 a counter).
    void SetLine(int line, const QString &text) override;
    QString MemoLine(int line) const;

    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();
    void setDrawingButtons(bool enabled);
    void LoadInput();
    void LoadPointsFile(const QString &file);
    void LoadConstraints();
    void ShowTriangles();
    void ShowPoints();
    void tellPointsLeftOut();
    void applyLabelStyle();
    // Runs a toolbar command; one that needs the model (every one but the triangulation) is
    // refused in words while the engine has no triangles.
    void product(const std::function<void()> &run, bool needsModel = true);
    void PageControl1Changing(int leaving);
    // The memo as the engine last wrote it, put on screen now.
    void showMemo();

    std::unique_ptr<Ui::Dialogo_DTM> ui;
    std::unique_ptr<TDtm_Eng> m_engine;
    QString m_input;
    TDtmWindows m_windows;
    kelvast::IComKelvast *m_cad = nullptr;
    int m_page = 0;
    bool m_loading = false;
    // Why the points were refused (more than the model takes): every product says it instead.
    QString m_refusal;
    // The memo's lines as written; the counter line (2) reaches the screen at most every
    // kMemoPaceMs, the last one always (a product writes it for each of its triangles).
    QStringList m_memo;
    QElapsedTimer m_memoShown;
    bool m_memoPending = false;
    // What the grids show: the points and triangles as they were when shown, and the elevations
    // on another model (ComparePointLevels).
    std::vector<TRpoint> m_shownPoints;
    std::vector<double> m_otherLevels;
    std::vector<TTinTriangle> m_shownTriangles;
};

} // namespace terrain
