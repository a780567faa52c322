// The main window: a multiple-document frame that owns every editor of the program.
#pragma once

#include <QMainWindow>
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormClose();
    void Esci1Click();
    void reportError(const QString &message);

    std::unique_ptr<Ui::mainform> ui;
    std::unique_ptr<QTranslator> m_qtTranslator;
    int m_fixedFileMenuCount = 0;
    bool m_translated = false;
    bool m_closed = false;
};

} // namespace shell
