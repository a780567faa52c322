// The editors of the main program: one table of the 25 slots the main window creates at start-up,
// in order, and the holder that owns what was created. An editor's own issue plugs it in by
// giving its slot a factory (InstallEditorFactories); the main window is not touched.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QMainWindow;
class QMenu;

namespace kelvast {
class IComKelvast;
}

namespace shell {

// When the "SCELTA STRATO" menu item is handed to an editor, relative to AttachCad.
enum class TLayerMenuHandOver { None, BeforeAttach, AfterAttach };

struct TEditorSlot {
    const char *className;
    const char *caption;
    bool attachCad;                // false: the editor receives no CAD interface
    TLayerMenuHandOver layerMenu;
    // Creates the editor owned by the main window; empty while the editor does not exist yet.
    std::function<QWidget *(QWidget *owner)> create;
    // The editor's AttachCad; its layer-menu field.
    std::function<void(QWidget *editor, kelvast::IComKelvast *cad)> attach;
    std::function<void(QWidget *editor, QMenu *layerMenu)> takeLayerMenu;
};

using TEditorTable = std::array<TEditorSlot, 25>;

// The process's one table, factories filled by InstallEditorFactories on first use.
TEditorTable &EditorTable();
// Where the editors' issues add their factories: one line per editor.
void InstallEditorFactories(TEditorTable &table);

// A window of the program whose top lies above the bottom of the main window's menu bar and
// top tool bars (where a window manager or none places a new window: at the screen's corner,
// like the main window) moves down below them, title bar and all, so that the menus and tool
// buttons stay within reach of a click. Editors are kept clear the first time they are shown.
void KeepMenuBarClear(QWidget *window, QMainWindow *main);

// Owns the editors created from the table.
class TEditorHolder
{
public:
    // Creates, in table order, every slot that has a factory: AttachCad (and the layer menu in
    // the table's order), hidden, popup parent the main window.
    void CreateAll(QWidget *mainWindow, kelvast::IComKelvast *cad, QMenu *layerMenu, const TEditorTable &table);
    // The editor of a class; null when it was not created.
    QWidget *Editor(const QString &className) const;
    // Releases the editors in table order.
    void ReleaseAll();
    int Count() const;

private:
    QList<QPair<QString, QPointer<QWidget>>> m_editors;
};

} // namespace shell
