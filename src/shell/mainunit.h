// The main window: a multiple-document frame that owns every editor of the program.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "shell/form_plotra.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

namespace Ui {
class mainform;
}
class QTranslator;

namespace shell {


class Tmainform : public QMainWindow
{
public:
    explicit Tmainform(QWidget *owner = nullptr);
    ~Tmainform() override;

    // Number of items of the "Progetto" menu when the window was created; items after them
    // are recent projects.
    int FixedFileMenuCount() const { return m_fixedFileMenuCount; }
    // True when the dictionary of the current language was loaded at start.
    bool Translated() const { return m_translated; }

    // The one-shot start-up at the first idle moment: creates the child windows and binds the
    // CAD server; the program ends when that fails.
    void FirstIdle();
    // The CAD host window (which binds the server) and the windows that receive its interface;
    // false when the program cannot go on.
    bool CreateChildForms();
    // Creates and shows a CAD host window inside the main window; null when its server could not
    // be bound (the user has been told).
    TFormPlotra *CreateCadHost();

    TFormPlotra *CadHost() const { return m_cadHost; }
    // The CAD server interface every editor receives.
    const platform::TComPtr<kelvast::IComKelvast> &Cad() const { return m_cad; }
    bool ProjectOpen() const { return m_projectOpen; }
    const QString &BaseName() const { return m_baseName; }

    // "Disponi orizzontali" and "Disponi verticali": every document window, the CAD host
    // windows included even when minimised or hidden, shown and laid out one under the other
    // (horizontal) or side by side (vertical) over the whole client area.
    void TileChildWindows(Qt::Orientation orientation);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    // Connects a menu item to a handler; what the handler raises is logged and shown.
    void connectMenu(QAction *item, void (Tmainform::*handler)());
    void FormClose();
    void menu_esciClick();
    void Strumenti1Click();
    void Nuova1Click();
    void Disponiorizzontali1Click();
    void Disponi1Click();
    void Editor1Click();
    void notAvailable();
    void reportError(const QString &message);

    std::unique_ptr<Ui::mainform> ui;
    std::unique_ptr<QTranslator> m_qtTranslator;
    QPointer<TFormPlotra> m_cadHost;
    platform::TComPtr<kelvast::IComKelvast> m_cad;
    bool m_firstIdleDone = false;
    bool m_projectOpen = false;
    QString m_baseName;
    int m_fixedFileMenuCount = 0;
    bool m_translated = false;
    bool m_closed = false;
};

} // namespace shell
