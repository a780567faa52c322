// The readings editor: the readings of the active station over the readings book, the edit bar
// in the project's zenith type, the CAD input of new readings, and the computations that run
// over every station (the points book, the station network, the survey scheme, station links).
#pragma once

#include "foundation/core/DraggedRows.h"
#include "foundation/widgets/GridEditor.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/StationNetwork.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui {
class FormBattute;
}

class QLabel;
class QMenu;

#include "foundation/core/DraggedRows.h"

namespace survey {

class TCellsModel;
class TColumnFitter;
class TFormCoord;
class TFormStazioni;
class TPointGridView;
using foundation::TDraggedRows;

class TFormBattute : public QWidget
{
    Q_OBJECT

public:
    enum : int { cadKeyNew = 40, cadKeyPick = 41, cadKeyInputDone = 253, cadKeyDrawingReplaced = 255 };

    explicit TFormBattute(QWidget *owner = nullptr);
    ~TFormBattute() override;

    TReadingBook &Book() { return m_book; }
    TPointGridView *gridbattute() const;

    void ResetForFile(const QString &stzPath, TFormStazioni *stations, bool draw, TFormCoord *pointsBook);
    void AttachCad(kelvast::IComKelvast *cad);
    void ClearReadings();
    // Replaces the readings of every listed station by those of an own field book. False
    // when the book cannot be read.
    bool ReadFieldBook(const QString &file);
    // The readings (type 2) of a cadastral field book, and the survey's rows for one.
    bool ReadPregeoReadings(const QString &file, int version);
    bool WritePregeoRows(int version, QStringList &rows);
    // A new row after the current one, named with the prefix and the first free number from
    // the number field's; false (an error box, no row) when every number up to the field's top
    // is taken.
    bool InsertReadingRow();
    // The first free reading number from the bar's on (-1: none left, said so).
    int freeReadingNumber();
    // A new reading's proposal in the bar: the next free name and the defaults.
    void proposeReading();
    void LoadReadings(bool draw);
    void SaveReadings();
    TSurveyReading GetReadingRow(int row) const { return m_book.GetReadingRow(row); }
    void SetReadingRow(int row, const TSurveyReading &reading);
    bool GetReadingByName(const QString &name, TSurveyReading &reading) const
    {
        return m_book.GetReadingByName(name, reading);
    }
    void SelectStationByName(const QString &name);
    void RedrawAllReadings(bool zoom, bool redraw);
    void DrawAllReadingsAnew(bool zoom);
    bool ConfirmReading();
    void ComboStazioneChange();

    // The computations over every station (the editors are unbound at their end).
    void ComputePointBook(TFormCoord *pointsBook);
    void SolveStationNetwork(int origin);
    void DrawSurveyScheme(bool saveDrawing = true);
    void DrawStationLinks();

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
    void applyZenithType();
    // The grid reads the book anew (syncGrid) or follows rows gone out of it (rowsRemoved, the
    // rows as numbered before); syncCurrent shows the book's current row.
    void syncGrid();
    void syncCurrent();
    void rowsRemoved(const std::vector<int> &rows);
    void setCurrentRow(int row);
    void currentRowChanged(int row);
    void showReading(const TSurveyReading &reading);
    // The edit bar over a book without readings: no name, the values a new reading starts
    // from, no code or description.
    void showNoReading();
    // What a save on closing or on a station change would write differs from the files: the
    // readings, the stations list (corrected stations) or the points book shown from here.
    bool changed() const;
    // The readings, with the points book and the stations they go with: one action.
    void saveAll();
    TSurveyReading GetEditedReading() const;
    foundation::TCadPoint targetAt(int row) const;
    void alignEditBar();
    void fillCodes();
    TNetworkHost networkHost();
    void unbindAll();

    void new_buttClick(bool fromButton);
    void del_buttClick();
    void RETURN_BUTTClick();
    void Nuovo_buttClick();
    void Butt_ENQClick();
    void Butt_FindClick();
    void Combo_codiceChange(int index);
    void cad_buttClick();
    void registerReceiver();
    void startInput(bool newReadings);
    void EndCadInput();
    QStringList pointNames() const;
    void stationCorrected(const TSurveyStation &station);
    void butt_Ruota_traslaClick();
    void Butt_inter_invClick();
    void Butt_RinominaClick();
    void butt_inportPuntiClick();
    void gridbattuteDragDrop(const TDraggedRows &rows);
    // A reading asked for while no station is active: said, and the station box takes the focus.
    void refuseWithoutStation();

    std::unique_ptr<Ui::FormBattute> ui;
    TReadingBook m_book;
    std::unique_ptr<TCellsModel> m_model;
    TColumnFitter *m_fitter = nullptr;
    foundation::TGridEditor *m_editor = nullptr;
    foundation::TRowLife *m_rowLife = nullptr; // the rows' life, the editor's
    QMenu *m_popup = nullptr;
    QList<QLabel *> m_status;
    TFormStazioni *m_stations = nullptr;
    QPointer<TFormCoord> m_points;
    std::int32_t m_stationHandle = 0;
    std::int32_t m_defaultCode = 0;
    QString m_defaultDescription;
    int m_mode = 0;
    bool m_newPoint = false;
    // A save of the window that did not end: its files were put back as they were, so the rows
    // are still the user's to save, whatever the books took for saved on the way.
    bool m_saveUnfinished = false;
};

} // namespace survey
