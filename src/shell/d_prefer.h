// The preferences dialog: the one editor of a project's settings file, and the owner of the
// main window's layer submenu.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "shell/ProjectSettings.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Ui {
class Dialogo_prefer;
}
class QMenu;
class QTreeWidgetItem;

namespace shell {

class TDialogo_prefer : public QDialog
{
    Q_OBJECT

public:
    // What a layer item of the submenu runs when clicked (its position in the list).
    using TLayerClick = std::function<void(int index)>;
    // How the status of a CAD server call is checked; the default raises on any failure.
    using TCadCheck = std::function<void(int32_t status, const QString &member)>;

    TDialogo_prefer(QWidget *owner, bool newProject, QMenu *layerMenu, TLayerClick layerClick);
    ~TDialogo_prefer() override;

    // Stores the project and the CAD server, then writes a new project's settings or reads the
    // existing ones into the controls.
    void SetProject(const QString &base, kelvast::IComKelvast *cad, TCadCheck check = {},
                    const TSettingsEnvironment &env = {});

    // The values as the controls hold them now.
    TProjectSettings Settings();

    // A project in a folder where nothing can be written (opened unguarded, told at its opening):
    // the settings are shown, and closing writes nothing, since no save could end there.
    void SetReadOnly(bool readOnly);

    // Every way of closing saves (Escape and the window manager's close do the same as
    // "Chiudi"); a save that failed keeps the dialog open.
    void reject() override;

    // The submenu of layers, one checkable item per layer, the first checked.
    static void FillLayerMenu(QMenu *menu, const QStringList &layers, const TLayerClick &click);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void putControls();
    void takeControls();
    void cad(int32_t status, const char *member);

    void BitBtn1Click();
    void pagineChange(int index);
    void Tab_SimboliEnter();
    void Tab_SimboliExit();
    void Lista_simboliChange(QTreeWidgetItem *current);
    void ScrollimageChange(int position);
    void Edit1Change(int value);
    void EditDscrizChange(const QString &text);
    void Lista_simboliKeyDown(int key);
    void Modifica1Click();
    void Lista_stratiSelectItem(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void Lista_stratiKeyDown(int key);
    void Modifica2Click();
    void Lista_stratiEdited(QTreeWidgetItem *item);
    void PagineSezioniChange(int index);
    void storeLayerFlags(int row);

    std::unique_ptr<Ui::Dialogo_prefer> ui;
    bool m_newProject;
    QMenu *m_layerMenu;
    TLayerClick m_layerClick;
    QString m_base;
    kelvast::IComKelvast *m_cad = nullptr;
    TCadCheck m_check;
    TProjectSettings m_settings;
    // Per layer: drawn in cross sections, drawn in profiles.
    std::vector<std::pair<bool, bool>> m_layerFlags;
    int m_lastPage = 0;
    bool m_filling = false;
    bool m_saved = false;
    bool m_readOnly = false;
};

} // namespace shell
