// The offsets editor: up to 100 sets of points measured along a base line between two points of
// the points book and square to it. It computes each point, puts it into the points book, draws
// the base line and the perpendiculars, and reads and writes the sets as cadastral rows.
#pragma once

#include "survey/core/OffsetSets.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <utility>

namespace Ui {
class FormSquadri;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TGridEditor;
enum class TSaveAnswer;
} // namespace foundation

namespace survey {

class TFormCoord;

class TFormSquadri : public QWidget
{
    Q_OBJECT

public:
    explicit TFormSquadri(QWidget *owner = nullptr);
    ~TFormSquadri() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void ResetForFile(const QString &path, bool readOnly, TFormCoord *book);
    void LoadOffsetSet(bool draw);
    // The set in hand written (on closing also without a valid base line); raises when the write fails.
    void SaveOffsetSet(bool closing = false);
    // Every set's points computed into the points book.
    void ComputeAllOffsets();
    // Every set drawn in turn, each drawing kept (the plan drawing's offsets layer).
    void DrawAllSets();
    bool ReadPregeoOffsets(const QString &path);
    bool WritePregeoOffsetRows(QStringList &rows);

    int CurrentSet() const { return m_current; }
    const TOffsetRows &Set() const { return m_set; }
    QStringList SetNames() const;
    TBaseLine BaseLine() const;
    std::int32_t DrawnGroup() const { return m_group; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    // The window's close once the save question is answered (not Annulla).
    bool FormClose(foundation::TSaveAnswer answer);

    // The set's base line has both its points named (it may still lack them in the points book).
    bool hasBaseLine() const;
    void refuseWithoutBaseLine();
    void new_buttClick();
    // A new offset's proposal in the bar: the next free name, distance and offset 0.
    void proposeOffset();
    void del_buttClick();
    void RETURN_BUTTClick();
    void butt_cancellaSquadroClick();
    void Lista_strati_Change(int slot);
    void BaseLineEdited();
    void cad_buttClick();
    void ridis_buttClick();
    void gridMisureSelectCell(int r);
    void gridMisureEnter();
    void Edit_ricevKeyPress(int code);
    void StartPointInput(bool modify);
    void StartBaseLineInput();
    void StopPointInput();
    // A change by picks left for another row the user chose: the input ends, its row as filed.
    void endRowInput();
    // The base line's first point, picked without the other, given up: the fields show the set's again.
    void dropHalfBaseLine();
    void Redraw();
    void StoreOffsetListing();
    void AppendDropped(const std::vector<int> &bookRows);
    void loadSlot(int slot);
    void setNames(const QStringList &names);
    void selectRow(int r);
    void check(std::int32_t status, const char *member) const;
    // What a save of the set in hand writes (set names, base line, angle, named rows), to tell
    // a change from the file as last read or written.
    QStringList savedState() const;
    // The set shown differs from what was read or last saved.
    bool changesToSave() const;

    std::unique_ptr<Ui::FormSquadri> ui;
    TOffsetRows m_set;
    foundation::TGridEditor *m_editor = nullptr;
    kelvast::IComKelvast *m_cad = nullptr;
    TFormCoord *m_book = nullptr;
    QString m_fileName;
    bool m_readOnly = false;
    int m_current = -1;
    int m_inputMode = 0; // 0 none, 1 new points, 2 modify, 3 base line
    int m_inputCode = 0;
    int m_given = 0;
    bool m_loading = false;
    std::int32_t m_group = 0;
    QStringList m_savedState;
    bool m_baseLineHalf = false;                  // the base line's first point picked, not the other
    std::pair<QString, QString> m_baseLineBefore; // the fields as the base line input found them
};

} // namespace survey
