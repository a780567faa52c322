/*
 * Shows the stored road attributes of one axis for editing and writes them back under the axis's
 * name. EditAxis takes the axis, LoadAttributes fills the fields and keeps a snapshot of them in
 * m_loadedState, and closing, Escape, ReleaseAxis or another axis compare the fields with that
 * snapshot to decide whether to ask about saving. Picking a road category refills the fields with
 * that category's values. The file name has to be set before EditAxis, since load and save both go
 * to m_fileName.
 */
#include "alignment/forms/Dialogo_Attributi.h"

#include "ui_Dialogo_Attributi.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/U_Stato_form.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QCloseEvent>
#include <QFocusEvent>

namespace alignment {

using drawing::TranslateText;
using platform::handlers::connectHandler;

namespace {
// FormCreate compares this with the untranslated last item of the list; after that the item is
// found only through TranslateText(kNoCategory), as LoadAttributes does.
const QString kNoCategory = QStringLiteral("SENZA CATEGORIA");
}

TDialogo_Attributi::TDialogo_Attributi(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::Dialogo_Attributi>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_Attributi::~TDialogo_Attributi() = default;

void TDialogo_Attributi::bindHandlers()
{
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectHandler(ui->Lista_tipo_strade, &QComboBox::currentIndexChanged, this, [this](int) { Lista_tipo_stradeChange(); });
    // The speed fields share eventFilter, which compares maximum and minimum speed when one of
    // them is left.
    for (QWidget *w : {static_cast<QWidget *>(ui->edit_Vmax), static_cast<QWidget *>(ui->edit_Vmin),
                       static_cast<QWidget *>(ui->edit_Vin), static_cast<QWidget *>(ui->edit_Vfin)})
        w->installEventFilter(this);
}

void TDialogo_Attributi::FormCreate()
{
    foundation::PrepareForm(this);
    // Enter in a field does not apply: only the button does.
    ui->BitBtn1->setAutoDefault(false);
    ui->BitBtn1->setDefault(false);
    // The category texts stay as stored (the road type is read from them); only the item
    // without a category is shown in the user's language.
    const int last = ui->Lista_tipo_strade->count() - 1;
    if (last >= 0 && ui->Lista_tipo_strade->itemText(last) == kNoCategory)
        ui->Lista_tipo_strade->setItemText(last, TranslateText(kNoCategory));
}

QString TDialogo_Attributi::ShownAxis() const
{
    // m_axis keeps its value after the dialog hides, so visibility decides whether an axis is
    // being edited.
    return isVisible() ? m_axis.name : QString();
}

void TDialogo_Attributi::TakeAxisName(const QString &name)
{
    // The fields and m_loadedState stay as they are, so edits not yet applied still count as
    // changes.
    m_axis.name = name;
    ui->Nome_asse->setText(name);
}

bool TDialogo_Attributi::ReleaseAxis()
{
    if (isVisible() && !FormCloseQuery())
        return false;
    // Hidden rather than closed: after a No the fields still differ from m_loadedState, and
    // closeEvent would ask a second time.
    hide();
    return true;
}

bool TDialogo_Attributi::EditAxis(const TAxisRecord &axis)
{
    if (isVisible() && !FormCloseQuery())
        return false;
    // Replaced only after the question, whose save still needs the old name, and before
    // LoadAttributes, which looks the values up by the new one.
    m_axis = axis;
    LoadAttributes();
    ui->Nome_asse->setText(m_axis.name);
    // Page 0 stays visible whatever the axis; the Strade page comes back only for kind 1.
    for (int i = 1; i < ui->pagine->count(); ++i)
        ui->pagine->setTabVisible(i, false);
    if (m_axis.kind == 1)
        ui->pagine->setTabVisible(ui->pagine->indexOf(ui->Strade), true);
    show();
    return true;
}

void TDialogo_Attributi::showValues(const TRoadAttributes &a)
{
    // Counterpart of readValues: an attribute added here needs a line there and in shownState too,
    // or its edits are neither saved nor noticed.
    ui->tipo_strada->setText(a.tipoStrada);
    ui->edit_marcsx->Setvalore(a.marciapiedeSx);
    ui->edit_marcdx->Setvalore(a.marciapiedeDx);
    ui->edit_allatg_curva->Setvalore(a.allCurva);
    ui->edit_carr->Setvalore(a.semiCarreg);
    ui->edit_Spartitraff->Setvalore(a.spartitraffico);
    ui->edit_bancsx->Setvalore(a.banchinaSx);
    ui->edit_bancdx->Setvalore(a.banchinaDx);
    ui->edit_Vmax->Setvalore(a.vMax);
    ui->edit_Vmin->Setvalore(a.vMin);
    ui->edit_Vin->Setvalore(a.vIniz);
    ui->edit_Vfin->Setvalore(a.vFin);
    ui->flag_asino->setChecked(a.asino);
}

TRoadAttributes TDialogo_Attributi::readValues() const
{
    TRoadAttributes a;
    a.tipoStrada = ui->tipo_strada->text();
    a.marciapiedeSx = ui->edit_marcsx->Getvalore();
    a.marciapiedeDx = ui->edit_marcdx->Getvalore();
    a.allCurva = ui->edit_allatg_curva->Getvalore();
    a.semiCarreg = ui->edit_carr->Getvalore();
    a.spartitraffico = ui->edit_Spartitraff->Getvalore();
    a.banchinaSx = ui->edit_bancsx->Getvalore();
    a.banchinaDx = ui->edit_bancdx->Getvalore();
    a.vMax = ui->edit_Vmax->Getvalore();
    a.vMin = ui->edit_Vmin->Getvalore();
    a.vIniz = ui->edit_Vin->Getvalore();
    a.vFin = ui->edit_Vfin->Getvalore();
    a.asino = ui->flag_asino->isChecked();
    return a;
}

QStringList TDialogo_Attributi::shownState() const
{
    // Numbers are compared as text with six decimals, so 3.5 is "3.500000" and a smaller
    // difference is no change. The category index is included because two categories may show
    // equal values.
    const TRoadAttributes a = readValues();
    QStringList state{a.tipoStrada, QString::number(ui->Lista_tipo_strade->currentIndex()), QString::number(a.asino)};
    for (double x : {a.marciapiedeSx, a.marciapiedeDx, a.allCurva, a.semiCarreg, a.spartitraffico, a.banchinaSx, a.banchinaDx, a.vMax,
                     a.vMin, a.vIniz, a.vFin})
        state << QString::number(x, 'f', 6);
    return state;
}

void TDialogo_Attributi::selectCategory(int position)
{
    // Without the blocker the index change would run Lista_tipo_stradeChange and overwrite the
    // stored values with the category's own. A position outside the list selects nothing (-1).
    const QSignalBlocker block(ui->Lista_tipo_strade);
    ui->Lista_tipo_strade->setCurrentIndex(position >= 0 && position < ui->Lista_tipo_strade->count() ? position : -1);
}

void TDialogo_Attributi::LoadAttributes()
{
    const TStoredRoadAttributes stored = LoadRoadAttributes(m_fileName, m_axis.name);
    showValues(stored.values);
    // A negative position means no stored category: the translated item is searched, and
    // findText's -1 leaves the list without a selection.
    int position = stored.position;
    if (position < 0)
        position = ui->Lista_tipo_strade->findText(TranslateText(kNoCategory));
    selectCategory(position);
    if (!stored.exists)
        SetDefaultCategory();
    // Taken last, so that defaults filled in for an axis without stored attributes do not count as
    // the user's change.
    m_loadedState = shownState();
}

void TDialogo_Attributi::SetDefaultCategory()
{
    selectCategory(kDefaultRoadCategory);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Called by hand, since selectCategory keeps the list's signal from reaching it.
    Lista_tipo_stradeChange();
}

void TDialogo_Attributi::Lista_tipo_stradeChange()
{
    const int item = ui->Lista_tipo_strade->currentIndex();
    if (item < 0)
        return;
    // The last item maps to the last category by its place and not by its text, which FormCreate
    // may have translated.
    const bool last = item == ui->Lista_tipo_strade->count() - 1;
    showValues(CategoryValues(last ? kRoadCategoryCount - 1 : item, ui->Lista_tipo_strade->itemText(item)));
}

void TDialogo_Attributi::SaveAttributes()
{
    const int position = ui->Lista_tipo_strade->currentIndex();
    // With nothing selected the position goes out as -1 with an empty text.
    SaveRoadAttributes(m_fileName, m_axis.name, readValues(), position,
                       position >= 0 ? ui->Lista_tipo_strade->itemText(position) : QString());
}

void TDialogo_Attributi::Apply()
{
    // The attributes and the mark that the axis's vertices are to be computed again: one action.
    foundation::RunSaveAction([this] {
        SaveAttributes();
        // Moved only once the attributes are saved; an exception from the save leaves the edits
        // counted as changes.
        m_loadedState = shownState();
        if (m_fileName.isEmpty())
            return;
        foundation::TstatoForm state(m_fileName);
        // For an axis named A1 the key is FormVertici@A1.
        state.SetConsistent(QStringLiteral("FormVertici@") + m_axis.name, false);
        state.UpdateFile();
    });
}

void TDialogo_Attributi::BitBtn1Click()
{
    Apply();
    hide();
}

void TDialogo_Attributi::edit_VminExit(QWidget *edit)
{
    // Equal speeds pass; a maximum of 50 with a minimum of 60 gives the message and puts the focus
    // back in the field just left, whichever of the watched ones it is.
    if (ui->edit_Vmax->Getvalore() < ui->edit_Vmin->Getvalore()) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Velocità minima superiore alla massima")));
        edit->setFocus();
    }
}

bool TDialogo_Attributi::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A menu or another window taking the focus is not leaving the field; nor is hiding.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && isVisible())
            platform::handlers::guarded(this, [&] { edit_VminExit(static_cast<QWidget *>(watched)); });
    }
    // The event is passed on in each case, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

bool TDialogo_Attributi::FormCloseQuery()
{
    // Closed as every editor is: the number being typed checked, then "Vuoi salvare le
    // modifiche ?" when the values or the category shown changed since they were loaded or
    // applied. Sì applies them as the button does (a write that failed keeps the dialog), No lets
    // them go, Annulla keeps the dialog as it was.
    return foundation::LetParentGo(
        this, [this] { return foundation::CheckRealEntry(focusWidget()); },
        {[this] { return !m_fileName.isEmpty() && shownState() != m_loadedState; }, [this] { Apply(); }});
}

void TDialogo_Attributi::reject()
{
    // Starts false, so a question that ends in an exception leaves the dialog open.
    bool mayClose = false;
    platform::handlers::guarded(this, [&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        QDialog::reject();
}

void TDialogo_Attributi::closeEvent(QCloseEvent *event)
{
    // QDialog::closeEvent is not called: it goes through reject(), which would put the question
    // again.
    bool mayClose = false;
    platform::handlers::guarded(this, [&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

} // namespace alignment
