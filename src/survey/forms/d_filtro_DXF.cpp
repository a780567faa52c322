/*
 * Lets the user pick the layers of a DXF drawing and how its entities are imported. LoadDxf reads
 * the file into m_filter and lists its layers as checkable rows. While the user works, the changes
 * live in the widgets; syncFilter copies them into m_filter on OK and whenever Filter is called.
 * Choice reads the radio buttons directly and needs no such copy.
 */
#include "survey/forms/d_filtro_DXF.h"

#include "ui_d_filtro_DXF.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QHeaderView>

namespace survey {

namespace {
QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}
} // namespace

TDialogoFiltroDXF::TDialogoFiltroDXF(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(std::make_unique<Ui::DialogoFiltroDXF>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoFiltroDXF::~TDialogoFiltroDXF() = default;

void TDialogoFiltroDXF::bindHandlers()
{
    using platform::handlers::connectHandler;
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] {
        syncFilter();
        accept();
    });
    for (QRadioButton *b : {ui->Radio_linee_0, ui->Radio_linee_1, ui->Radio_linee_2, ui->Radio_linee_3, ui->Radio_linee_4})
        connectHandler(b, &QRadioButton::clicked, this, &TDialogoFiltroDXF::lineItemChosen);
    connectHandler(ui->Lista_Layers->header(), &QHeaderView::sectionClicked, this, &TDialogoFiltroDXF::headerClicked);
}

void TDialogoFiltroDXF::FormCreate()
{
    ui->Lista_Layers->setColumnCount(2);
    ui->Lista_Layers->setHeaderLabels({tx("ATTIVI"), tx("NOME")});
    // The header emits sectionClicked only while its sections are clickable; headerClicked depends
    // on it.
    ui->Lista_Layers->header()->setSectionsClickable(true);
    drawing::TranslateForm(this);
}

void TDialogoFiltroDXF::LoadDxf(const QString &file)
{
    m_filter.LoadDxf(file, [this](const QString &message) { platform::dialogs::showError(this, message); });
    ui->Label_entita->setText(tx("Numero entita") + QStringLiteral(" : ") + QString::number(m_filter.EntityCount()));
    ui->Lista_Layers->clear();
    for (const QString &name : m_filter.LayerNames()) {
        // The tree owns the item and deletes it on clear. Rows follow the order of LayerNames,
        // because syncFilter identifies a layer by its row number; sorting the rows would switch
        // the wrong layers.
        auto *item = new QTreeWidgetItem(ui->Lista_Layers, {QString(), name});
        item->setCheckState(0, Qt::Checked);
    }
}

TDxfFilter &TDialogoFiltroDXF::Filter()
{
    syncFilter();
    return m_filter;
}

void TDialogoFiltroDXF::syncFilter()
{
    for (int i = 0; i < ui->Lista_Layers->topLevelItemCount(); ++i)
        m_filter.SetLayerActive(i, ui->Lista_Layers->topLevelItem(i)->checkState(0) == Qt::Checked);
    m_filter.Step = ui->edit_passo->Getvalore();
    // Block names are matched in upper case without outer spaces: " tree " becomes "TREE".
    m_filter.BlockName = ui->NBlock->text().trimmed().toUpper();
}

TDxfImportChoice TDialogoFiltroDXF::Choice() const
{
    TDxfImportChoice c;
    const QRadioButton *points[] = {ui->Radio_entita_0, ui->Radio_entita_1, ui->Radio_entita_2, ui->Radio_entita_3, ui->Radio_entita_4};
    const QRadioButton *lines[] = {ui->Radio_linee_0, ui->Radio_linee_1, ui->Radio_linee_2, ui->Radio_linee_3, ui->Radio_linee_4};
    for (int i = 0; i < 5; ++i) {
        if (points[i]->isChecked())
            c.pointItem = i;
        if (lines[i]->isChecked())
            c.lineItem = i;
    }
    // A disabled box counts as unticked, whatever mark it still shows.
    c.constraints = ui->CheckLeggiVincolo->isEnabled() && ui->CheckLeggiVincolo->isChecked();
    return c;
}

// Adapts the options to the line item: the step is open for item 2 only, and item 0 disables the
// constraints box. Items 3 and 4 preset that box to ticked and unticked, but the user may still
// change it.
void TDialogoFiltroDXF::lineItemChosen()
{
    const int item = Choice().lineItem;
    ui->edit_passo->setEnabled(item == 2);
    ui->CheckLeggiVincolo->setEnabled(item != 0);
    if (item == 3)
        ui->CheckLeggiVincolo->setChecked(true);
    else if (item == 4)
        ui->CheckLeggiVincolo->setChecked(false);
}

// A click on the first column's header switches all layers together and renames the header to
// match; clicks on the other column do nothing.
void TDialogoFiltroDXF::headerClicked(int column)
{
    if (column != 0)
        return;
    m_allActive = !m_allActive;
    for (int i = 0; i < ui->Lista_Layers->topLevelItemCount(); ++i)
        ui->Lista_Layers->topLevelItem(i)->setCheckState(0, m_allActive ? Qt::Checked : Qt::Unchecked);
    ui->Lista_Layers->headerItem()->setText(0, tx(m_allActive ? "ATTIVI" : "DISATTIVI"));
}

} // namespace survey
