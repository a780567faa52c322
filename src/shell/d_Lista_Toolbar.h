// The list of the main window's tool bars, each ticked while it is shown.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <memory>

namespace Ui {
class DialogoListaToolbar;
}
class QToolBar;

namespace shell {

class TDialogoListaToolbar : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoListaToolbar(QWidget *owner = nullptr);
    ~TDialogoListaToolbar() override;

    // One entry per tool bar, in the order given, ticked when the bar is visible.
    void Fill(const QList<QToolBar *> &bars);

private:
    void bindHandlers();
    void FormCreate();
    void OKBtnClick();

    std::unique_ptr<Ui::DialogoListaToolbar> ui;
    QList<QPointer<QToolBar>> m_bars;
};

void ShowToolbarList(const QList<QToolBar *> &bars, QWidget *parent);

} // namespace shell
