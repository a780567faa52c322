// The list of the project's survey traverses: names and types kept in the traverses file, one
// empty CAD group per traverse, and the way into the traverse editor when the list is closed on
// a row in choose-only mode.
#pragma once

#include "alignment/core/AxesList.h"
#include "foundation/widgets/GridEditor.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Ui {
class TFormPoligTopog;
}

namespace kelvast {
class IComKelvast;
}

class QProgressBar;

namespace foundation {
class TCadReceiver;
class TStringGrid;
}

namespace survey {

using alignment::TAxisRecord;

class TFormPoligTopog : public QWidget
{
    Q_OBJECT

public:
    explicit TFormPoligTopog(QWidget *owner = nullptr);
    ~TFormPoligTopog() override;

    using TTraverseChosen = std::function<void(const TAxisRecord &traverse)>;

    void AttachCad(kelvast::IComKelvast *cad);
    // Binds the list to a traverses file (empty: to none). Choose-only: the list is read, handed
    // out and never written; only "Chiudi il dialogo" works.
    void ResetForFile(const QString &fileName, bool chooseOnly);
    void LoadTraverses(bool draw);
    TAxisRecord GetTraverseRow(int row) const { return m_list.GetAxisRow(row, {}); }
    void SetTraverseRow(int row, const TAxisRecord &record);
    void SetRowGroup(int row, std::int32_t head);
    void SetOnTraverseChosen(TTraverseChosen handler);
    void DrawAllTraverses(bool zoom);

    const alignment::TAxesList &List() const { return m_list; }
    const QString &FileName() const { return m_fileName; }
    bool ChooseOnly() const { return m_chooseOnly; }
    foundation::TStringGrid *Grid() const;
    QProgressBar *ProgressBar() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    bool FormClose(foundation::TSaveAnswer answer);

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void Modifica1Click();
    void ridis_buttClick() { DrawAllTraverses(false); }
    void butt_FormVerticiPoligonaleClick();
    void gridPoligSelectCell(int row);
    void selectPickedTraverse(const foundation::TCadPoint &at);

    bool saveOnClosing(foundation::TSaveAnswer answer);
    // The named rows as a save writes them (name, kind), to tell a change from the file.
    QStringList listState() const;
    std::int32_t DrawTraverseRow(std::int32_t oldHandle, bool eraseOnly);
    void alignPanel();
    void check(int32_t status, const char *member);

    std::unique_ptr<Ui::TFormPoligTopog> ui;
    foundation::TGridEditor *m_editor = nullptr;
    std::unique_ptr<foundation::TCadReceiver> m_receiver;
    alignment::TAxesList m_list;
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_fileName;
    bool m_chooseOnly = false;
    TTraverseChosen m_onTraverseChosen;
    QStringList m_savedList;
    // The renames (old name, new name) and deletions (old name, empty) since the list was read
    // or saved, in order: the save carries the traverses' vertices through them.
    std::vector<std::pair<QString, QString>> m_nameChanges;
};

} // namespace survey
