// The stations editor: the stations grid over the stations list, its edit bar, the CAD input that
// places and orients stations, and the rows dropped from the points book.
#pragma once

#include "foundation/core/DraggedRows.h"
#include "foundation/widgets/GridEditor.h"
#include "survey/core/StationList.h"

#include <QWidget>
#include <memory>

namespace Ui {
class FormStazioni;
}

class QMenu;


#include "foundation/core/DraggedRows.h"

namespace survey {

class TCellsModel;
class TFormCoord;
class TPointGridView;
using foundation::TDraggedRows;

class TFormStazioni : public QWidget
{
    Q_OBJECT

public:
    enum : int { cadKeyNew = 40, cadKeyPick = 41, cadKeyModify = 42, cadKeyInputDone = 253, cadKeyDrawingReplaced = 255 };

    explicit TFormStazioni(QWidget *owner = nullptr);
    ~TFormStazioni() override;

    TStationList &List() { return m_list; }
    const TStationList &List() const { return m_list; }
    TPointGridView *gridStazioni() const;

    void ResetForFile(const QString &stzPath, TFormCoord *pointsBook, bool quiet);
    void AttachCad(kelvast::IComKelvast *cad);
    void LoadStations(bool draw);
    void SaveStations();
    TSurveyStation GetStationRow(int row) const { return m_list.GetStationRow(row); }
    void SetStationRow(int row, const TSurveyStation &station);
    bool GetStationByName(const QString &name, TSurveyStation &station) const
    {
        return m_list.GetStationByName(name, station);
    }
    int NearestStation(double x, double y) const { return m_list.NearestStation(x, y); }
    std::int32_t DrawStationByName(const QString &name, std::int32_t previousHandle)
    {
        return m_list.DrawStationByName(name, previousHandle);
    }
    void RedrawAllStations(bool zoom);
    void DrawAllStationsAnew(bool zoom);
    int AddStationFromPoint(const TSurveyPoint &point);
    void UpgradeReadingFileNames();
    void DeleteAllStations();
    // Adds the stations of an own field book not listed yet and tells how many stations the
    // list holds. False when the book cannot be read.
    bool FindFieldBookStations(const QString &file);
    // The stations (type 1) and fiducial points (type 8) of a cadastral field book.
    bool FindPregeoStations(const QString &file, int version);
    // Stations grid changed outside the form (active stations, network solution).
    void Refresh();

    void Edit_ricevKeyPress(int key);
    int InputMode() const { return m_mode; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    // The window's close: false when the user keeps it open (Annulla).
    bool FormClose();
    void syncGrid();
    void setCurrentRow(int row);
    void currentRowChanged(int row);
    void showStation(const TSurveyStation &station);
    TSurveyStation editedStation() const;
    foundation::TCadPoint stationAt(int row) const;
    void alignEditBar();

    void new_buttClick(bool fromButton);
    // A new station's proposal in the bar, for that row.
    void proposeStation(int row);
    void del_buttClick();
    void RETURN_BUTTClick();
    bool ConfirmStation();
    void Butt_ENQClick();
    void cad_buttClick();
    void registerReceiver(int code);
    void gridEnter();
    void startInput(int mode);
    void EndCadInput();
    void rowsDropped(const TDraggedRows &rows);
    void butt_caricaLibrettoSecondarioClick();
    void Butt_OrientaClick();

    std::unique_ptr<Ui::FormStazioni> ui;
    TStationList m_list;
    std::unique_ptr<TCellsModel> m_model;
    foundation::TGridEditor *m_editor = nullptr;
    foundation::TRowLife *m_rowLife = nullptr; // the rows' life, the editor's
    QMenu *m_popup = nullptr;
    TFormCoord *m_points = nullptr;
    bool m_quiet = false;
    int m_mode = 0;     // 0 none, 1 new stations, 2 modifying the current one
    int m_code = 0;     // the pick code of the running input
    int m_picks = 0;
    bool m_inserting = false;
};

} // namespace survey
