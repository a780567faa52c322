// The project manager: the project's own files and its external links (DXF drawings, raster
// images, structural data folders and the background plan), kept in base + ".#LINKEXT".
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoCollegamentiExt;
}
class QTreeWidgetItem;

namespace shell {

class TDialogoCollegamentiExt : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoCollegamentiExt(QWidget *owner = nullptr);
    ~TDialogoCollegamentiExt() override;

    void SetBase(const QString &base);
    // The background plan as the dialog stands: its path, "*" once deleted, empty when none.
    const QString &Plan() const { return m_plan; }

    void AddLink(const QString &path, int kind);
    void LoadLinks();
    void SaveLinks();

private:
    void bindHandlers();
    void FormCreate();
    void new_buttClick();
    void del_buttClick();
    void BitBtn4Click();
    int kindOfSelection() const;

    std::unique_ptr<Ui::DialogoCollegamentiExt> ui;
    QString m_base;
    QString m_plan;
    QTreeWidgetItem *m_root = nullptr;
    QTreeWidgetItem *m_kinds[5] = {};
};

// Runs the dialog on the project; true after "Conferma", with plan set to the background plan's
// path ("*" when it was deleted, empty when there is none). After "Annulla" plan is untouched.
bool EditExternalLinks(const QString &base, QString &plan, QWidget *parent = nullptr);

} // namespace shell
