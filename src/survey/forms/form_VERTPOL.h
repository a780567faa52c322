// The editor of one survey traverse: its vertex rows with the readings at each vertex, the fixed
// data at both ends and the compensations, computed and drawn at every change, its section of
// the traverses file, and the stations list updated from it when it is saved.
#pragma once

#include "alignment/core/AxesList.h"
#include "foundation/core/math_topo.h"
#include "foundation/widgets/GridEditor.h"
#include "survey/core/Traverse.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TFormVERTPOL;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TStringGrid;
}

namespace survey {

class TFormCoord;
class TFormBattute;
class TFormStazioni;

class TFormVERTPOL : public QWidget
{
    Q_OBJECT

public:
    enum : int { cadKeyConfirm = 40, cadKeyNearest = 41, cadKeyStart = 42, cadKeyStartOrientation = 43, cadKeyEnd = 44,
                 cadKeyEndOrientation = 45, cadKeyDrawingReplaced = 255 };

    explicit TFormVERTPOL(QWidget *owner = nullptr);
    ~TFormVERTPOL() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void ResetForFile(const QString &fileName, bool nested, TFormCoord *points, TFormBattute *readings, TFormStazioni *stations);
    void SetTraverse(const alignment::TAxisRecord &traverse) { m_record = traverse; }
    void SetRotoTranslation(const foundation::TMatriceRotoTrasla &roto) { m_roto = roto; }
    void LoadTraverse(bool draw);
    void ShowTraverse(const alignment::TAxisRecord &traverse);
    // "Vuoi salvare le modifiche ?" after a change (none nested: Save; none unbound: Discard).
    foundation::TSaveAnswer AskSaveTraverse();
    // After a Sì: false when the save failed (told in a box).
    bool SaveTraverse(foundation::TSaveAnswer answer);
    void WriteTraverse();
    bool bookChanged() const;
    void RedrawTraverse(bool zoom);

    const TTraverse &Traverse() const { return m_traverse; }
    const alignment::TAxisRecord &Record() const { return m_record; }
    std::int32_t GroupHandle() const { return m_group; }
    const QString &FileName() const { return m_fileName; }
    foundation::TStringGrid *Grid() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList traverseState();
    void bindHandlers();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    bool FormClose(foundation::TSaveAnswer answer);

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void Butt_ENQClick();
    void butt_Leggi_datiClick();
    void butt_esegui_calcoliClick();
    void cad_buttClick();
    void gridVerticiPolSelectCell(int row);
    void gridVerticiPolEnter();
    void CheckOrAClick();
    void CheckOrBClick();
    void pickClick(int code);
    void Edit_ricevKeyPress(int code);
    void edit_DragDrop(QWidget *target, int pointRow);

    void DrawTraverse(bool eraseOnly);
    void endPickInput();
    void constraintsToTraverse();
    void traverseToConstraints();
    void showErrors();
    void refreshGrid();
    // The grid's cells and the edit bar of the current row take the values just computed.
    void showComputedRows();
    void selectRow(int row);
    int currentRow() const;
    void updateStatusBar();
    void clearEdits();
    void check(int32_t status, const char *member);

    std::unique_ptr<Ui::TFormVERTPOL> ui;
    foundation::TGridEditor *m_editor = nullptr;
    TTraverse m_traverse;
    alignment::TAxisRecord m_record;
    QString m_fileName;
    bool m_nested = false;
    TFormCoord *m_points = nullptr;
    TFormBattute *m_readings = nullptr;
    TFormStazioni *m_stations = nullptr;
    foundation::TMatriceRotoTrasla m_roto;
    TTraverseDrawSettings m_settings;
    kelvast::IComKelvast *m_cad = nullptr;
    std::int32_t m_group = 0;
    // What the file held as read (rows and fixed data), and a computation or a reading from the
    // survey run since: the save question comes only after a change.
    QStringList m_savedState;
    bool m_recomputed = false;
    int m_inputMode = 0;
    int m_pickCode = 0;
    bool m_live = true;
};

} // namespace survey
