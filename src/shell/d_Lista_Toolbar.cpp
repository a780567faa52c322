// The tool-bar list.
#include "shell/d_Lista_Toolbar.h"

#include "ui_d_Lista_Toolbar.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QToolBar>

namespace shell {

// Offers the given tool bars as a checkable list and applies the ticks only when OK is pressed, so
// closing the dialog another way leaves the bars as they were. Fill pairs each row with a guarded
// pointer at the same index, and OKBtnClick relies on that pairing.
TDialogoListaToolbar::TDialogoListaToolbar(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoListaToolbar>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoListaToolbar::~TDialogoListaToolbar() = default;

void TDialogoListaToolbar::bindHandlers()
{
    platform::handlers::connectHandler(ui->OKBtn, &QPushButton::clicked, this, &TDialogoListaToolbar::OKBtnClick);
}

void TDialogoListaToolbar::FormCreate()
{
    drawing::TranslateForm(this);
}

void TDialogoListaToolbar::Fill(const QList<QToolBar *> &bars)
{
    ui->Lista_Controlli->clear();
    m_bars.clear();
    for (QToolBar *bar : bars) {
        auto *item = new QTreeWidgetItem(ui->Lista_Controlli, {bar->windowTitle()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, bar->isVisible() ? Qt::Checked : Qt::Unchecked);
        m_bars << bar;
    }
}

void TDialogoListaToolbar::OKBtnClick()
{
    // Rows and bars are matched by position, so the list must keep the order Fill gave it. A bar
    // destroyed since then reads as null and is skipped.
    for (int i = 0; i < m_bars.size() && i < ui->Lista_Controlli->topLevelItemCount(); ++i)
        if (m_bars[i])
            m_bars[i]->setVisible(ui->Lista_Controlli->topLevelItem(i)->checkState(0) == Qt::Checked);
    accept();
}

void ShowToolbarList(const QList<QToolBar *> &bars, QWidget *parent)
{
    TDialogoListaToolbar list(parent);
    list.Fill(bars);
    platform::dialogs::execDialog(list);
}

} // namespace shell
