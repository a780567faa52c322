// The sections list window: the rows of the project's sections, their plan traces in the CAD
// window and the way into the section editor.
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/GridEditor.h"
#include "sections/core/SectionsList.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSpinBox;

namespace Ui {
class FormSEZ;
}

namespace kelvast {
class IComKelvast;
}

namespace sections {

class TSectionsList;

// A name typed for the section of `row` that another section of the list already bears is
// refused with a message (true); the row's own stored name stays accepted as it is.
bool RefuseTakenName(QWidget *parent, const TSectionsList &list, const QString &name, int row);

// The name proposed for a new section: the prefix field's text and the first number from the
// counter field's up to its top that no section of `list` (none: no list) bears; the counter
// moves on past it. Empty, with the range used up said to the user, when no name is left.
QString TakeFreeSectionName(QWidget *parent, const TSectionsList *list, const QString &prefix, QSpinBox *counter);

// What a used-up name range says: the same words as every editor that proposes names.
QString NamesExhaustedText(const QString &prefix, int from, int last);

class TFormSEZ : public QWidget
{
    Q_OBJECT

public:
    explicit TFormSEZ(QWidget *owner = nullptr);
    ~TFormSEZ() override;

    TSectionsList &List() { return m_list; }

    // --- binding ---------------------------------------------------------------------------
    void AttachCad(kelvast::IComKelvast *cad);
    using TOpenSection = std::function<void(const QString &path, const foundation::TSectionRecord &record)>;
    void SetSectionEditor(QWidget *editor, TOpenSection openSection);
    void ResetForFile(const QString &path, bool readOnly);
    void LoadSections(bool redraw);
    void SaveSections();
    // "Vuoi salvare le modifiche ? " when a save would write anything (Discard when nothing is
    // asked); the save of a Sì (a damaged file read asks once more): false for Annulla and for a
    // save that failed (told in a box).
    foundation::TSaveAnswer AskSaveSections();
    bool SaveAnsweredSections(foundation::TSaveAnswer answer);

    // --- rows seen through the grid --------------------------------------------------------
    // The list's rows are shown again (after other windows changed them).
    void RefreshGrid();
    int CurrentRow() const;
    void SelectRow(int row);
    foundation::TSectionRecord ReadEditFields() const;

    // --- traces ----------------------------------------------------------------------------
    std::int64_t DrawTrace(const foundation::TSectionRecord &record, std::int64_t oldHandle, bool eraseOnly, int layer);
    std::int64_t DrawEditedTrace(std::int64_t oldHandle, bool eraseOnly);
    void RedrawTraces(bool zoom);
    void RedrawAllTraces(bool zoom);
    std::int64_t DrawSectionGroup(const std::vector<int> &rows, std::int64_t oldHandle, bool eraseOnly, int owner);
    void StartTraceInput(bool isNew);
    void EndCadInput();
    // A new section's trace given up after its first end (another row chosen): the CAD window
    // asks for a first end again, "Nuova" still down.
    void restartNewTrace();
    // The trace input ended, its new section swept: true when that section was current.
    bool endTraceInput();

    // --- commands (the toolbar's, also called by other windows) ----------------------------
    void new_buttClick();
    void RETURN_BUTTClick();
    void followRenameInEditor(int row);
    void del_buttClick(bool fromUser);
    void Copia_buttClick();
    void Nuovo_buttClick(bool fromUser);
    void butt_modSezioneSelClick();
    void buttVistaPlanimetricaClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    // The window's close: false when the user keeps it open (Annulla).
    bool FormClose();

    // The plan in the CAD window: the project's drawing with every trace, its picks the book's.
    void showPlan();
    // The section editor closed by the user: the CAD window holds the section's drawing, whose
    // offsets and levels would be taken for plan points; the plan is shown again.
    void editorClosed();
    // A trace input about to start while the section editor shows its section in the CAD window:
    // the editor closed first (its question), the plan back. False when it stays open.
    bool leaveSectionDrawing();
    bool ConfirmDetachFromAxis();
    void ClearEditFields(const foundation::TSectionRecord &record);
    void refreshRow(int row);
    static std::vector<int> columnWidths();
    void cad_buttClick();
    void gridSEZSelectCell(int row);
    void gridSEZDblClick();
    void gridSEZEnter();
    void Edit_ricevKeyPress(int code);
    bool sweepNewRows();
    bool proposeSection(int row);
    void registerReceiver(int code);
    // The code the CAD window's clicks come with: the trace input's while it runs, else a pick.
    int listenCode() const;
    void alignPanel();
    kelvast::IComKelvast *cad() const { return m_cad; }

    std::unique_ptr<Ui::FormSEZ> ui;
    foundation::TGridEditor *m_gridEditor = nullptr;
    foundation::TRowLife *m_rowLife = nullptr; // the rows' life, the grid editor's
    TSectionsList m_list;
    kelvast::IComKelvast *m_cad = nullptr;
    QPointer<QWidget> m_editor;
    TOpenSection m_openSection;
    QMetaObject::Connection m_editorClosed;
    bool m_closingEditor = false; // the book closes the editor and shows what follows itself
    bool m_inputActive = false;
    int m_inputCode = 0;
    bool m_addingSection = false; // the trace input is "Nuova Sezione"'s
    // The row "Nuova Sezione" made while its trace input runs (its code, 0 none): given up
    // before it has a trace, it goes.
    std::int32_t m_newSectionCode = 0;
    bool m_singleDraw = true;
    bool m_confirmingPick = false; // a trace's end picked is being confirmed
};

} // namespace sections
