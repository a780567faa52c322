/*
 * Lets the user tick stations of another list and change the names under which they are copied.
 * The constructor fills one row per station, and Items() turns the rows back into copy choices.
 * Confirming hands those choices to the destination list's own check, which either lets the dialog
 * close or keeps it open with an error message.
 */
#include "survey/forms/D_Copia_Stazioni.h"

#include "ui_D_Copia_Stazioni.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QKeyEvent>

namespace survey {

using platform::handlers::connectHandler;

// here is kept by reference and read again on confirming, so it must outlive the dialog; other is
// read only during construction.
TDialogogCopiaStaz::TDialogogCopiaStaz(const TStationList &other, const TStationList &here, const QString &fileName,
                                       QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::DialogogCopiaStaz>()), m_here(here)
{
    ui->setupUi(this);
    connectHandler(ui->ToolButton1, &QToolButton::clicked, this, [this] { checkAll(true); });
    connectHandler(ui->ToolButton2, &QToolButton::clicked, this, [this] { checkAll(false); });
    connectHandler(ui->ToolButton3, &QToolButton::clicked, this, &TDialogogCopiaStaz::ToolButton3Click);
    connectHandler(ui->ToolButton4, &QToolButton::clicked, this, [this] { reject(); });
    ui->Lista_Stazioni->setColumnWidth(0, 100);
    ui->Lista_Stazioni->setColumnWidth(1, 120);
    ui->Lista_Stazioni->setColumnWidth(2, 200);
    ui->Lista_Stazioni->installEventFilter(this);
    drawing::TranslateForm(this);
    setWindowTitle(QStringLiteral("file:") + fileName);
    for (int r = 1; r <= other.StationCount(); ++r) {
        // Both name columns start with the same name, so a station whose row is not edited keeps
        // it.
        auto *item = new QTreeWidgetItem(ui->Lista_Stazioni,
                                         {other.Cell(r, scName), other.Cell(r, scName), other.Cell(r, scComment)});
        // The destination is the caption the user may edit.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        // Qt shows the check box only once a check state has been set, so this is needed even for
        // an unticked row.
        item->setCheckState(0, Qt::Unchecked);
    }
    ui->Lista_Stazioni->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

// Defaulted here, where the Ui class is complete, because the unique_ptr has to delete it.
TDialogogCopiaStaz::~TDialogogCopiaStaz() = default;

bool TDialogogCopiaStaz::eventFilter(QObject *watched, QEvent *event)
{
    // Names are typed in upper case.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->text().isEmpty() && key->text() != key->text().toUpper()) {
            // The new event's text is already upper case, so when it comes back through this
            // filter it is passed on and not sent again.
            QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), key->text().toUpper());
            QCoreApplication::sendEvent(watched, &upper);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDialogogCopiaStaz::checkAll(bool on)
{
    for (int i = 0; i < ui->Lista_Stazioni->topLevelItemCount(); ++i)
        ui->Lista_Stazioni->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

QList<TStationList::TCopyItem> TDialogogCopiaStaz::Items() const
{
    QList<TStationList::TCopyItem> items;
    for (int i = 0; i < ui->Lista_Stazioni->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->Lista_Stazioni->topLevelItem(i);
        // Unticked rows are returned too, with false as their first value.
        items.append({item->checkState(0) == Qt::Checked, item->text(0), item->text(1)});
    }
    return items;
}

void TDialogogCopiaStaz::ToolButton3Click()
{
    // An empty text means the choice is accepted.
    const QString refused = m_here.CheckCopyChoice(Items());
    if (!refused.isEmpty()) {
        platform::dialogs::showError(this, refused);
        return;
    }
    accept();
}

} // namespace survey
