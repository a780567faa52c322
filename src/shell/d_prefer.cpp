// The preferences dialog.
#include "shell/d_prefer.h"

#include "ui_d_prefer.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/core/automation.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "shell/frame_GrigliaCombo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

namespace shell {

using drawing::TranslateText;
namespace dialogs = platform::dialogs;
namespace handlers = platform::handlers;

namespace {

// Column order of Lista_simboli. putControls fills its rows by position while takeControls and the
// handlers use these constants, so moving a column also means changing the row initialisers and
// the header texts in FormCreate.
constexpr int kCodeColumn = 0;
constexpr int kSymbolColumn = 1;
constexpr int kLayerColumn = 2;
constexpr int kDescriptionColumn = 3;

// The in-place editor of a name: what is typed turns to upper case; characters the list refuses
// are dropped with a beep.
class TNameDelegate : public QStyledItemDelegate
{
public:
    TNameDelegate(QObject *owner, bool layerNames) : QStyledItemDelegate(owner), m_layerNames(layerNames) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class chooses the editor; one that is not a line edit is returned as it is.
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            const bool layers = m_layerNames;
            // textEdited fires for the user's edits and not for setText, so the correction below
            // cannot call this handler again. The editor is also the connection's context, so the
            // connection ends with it.
            QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, layers](const QString &typed) {
                QString kept;
                bool dropped = false;
                for (const QChar c : typed) {
                    if (layers && TProjectSettings::IsRefusedLayerChar(c))
                        dropped = true;
                    else
                        kept += c.toUpper();
                }
                if (dropped)
                    QApplication::beep();
                if (kept != typed) {
                    // Only dropped characters change the length, so the cursor moves back by their
                    // number. A refused character typed third in a text now four long gives cursor
                    // 3, 4 typed and 3 kept, hence position 2. setText alone would leave the
                    // cursor at the end.
                    const int cursor = edit->cursorPosition() - static_cast<int>(typed.size() - kept.size());
                    edit->setText(kept);
                    edit->setCursorPosition(std::max(0, cursor));
                }
            });
        }
        return w;
    }

private:
    bool m_layerNames;
};

void setChecked(QListWidget *list, int row, bool on)
{
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool isChecked(const QListWidget *list, int row)
{
    return list->item(row)->checkState() == Qt::Checked;
}

void setReal(foundation::TRedit *edit, const TRealField &f)
{
    edit->Setvalore(f.value);
}

void takeReal(foundation::TRedit *edit, TRealField &f)
{
    f.Set(edit->Getvalore());
}

} // namespace

// SetProject must follow construction: it fills m_settings and putControls shows them. From then
// on the user's changes live in the widgets and in m_layerFlags, until takeControls gathers them
// for Settings or for the save in BitBtn1Click. layerMenu may be null, and then no menu is
// refilled. The two initial flag pairs last until putControls replaces them.
TDialogo_prefer::TDialogo_prefer(QWidget *owner, bool newProject, QMenu *layerMenu, TLayerClick layerClick)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_prefer>()), m_newProject(newProject), m_layerMenu(layerMenu),
      m_layerClick(std::move(layerClick)), m_layerFlags(2, {true, true})
{
    ui->setupUi(this);
    // CustomizeWindowHint with the title alone leaves out the close button; Escape still arrives
    // through reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->Lista_simboli->setItemDelegateForColumn(kCodeColumn, new TNameDelegate(this, false));
    // Clicks and keys on the list do not open an editor by themselves: editing starts from
    // Modifica1Click, which can refuse the fixed rows first. Lista_strati follows the same rule
    // with Modifica2Click.
    ui->Lista_simboli->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->Lista_strati->setItemDelegate(new TNameDelegate(this, true));
    ui->Lista_strati->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Typing 12 reports a single 12 once the entry is finished, not 1 and then 12, so Edit1Change
    // does not write half-typed numbers into the row.
    ui->Edit1->setKeyboardTracking(false);
    // The position in this list is the value kept in zenithMode: "Pendenza in %" is 2. An entry
    // added anywhere but at the end changes what the later indexes mean.
    for (const char *mode : {"Angolo zenitale", "Pendenza", "Pendenza in %", "Distanza orizzontale e dislivello (m.)",
                             "Distanza orizzontale e Zenit \u00b0", "Coordinate E,N,Q locali"})
        ui->lista_zenit->addItem(QString::fromUtf8(mode));
    ui->lista_zenit->setCurrentIndex(-1);
    ui->TipoQuoteSezioni->setCurrentIndex(-1);
    // The starting pages are chosen before bindHandlers, so selecting them does not run the page
    // handlers.
    ui->pagine->setCurrentWidget(ui->Tab_Generale);
    ui->PagineSezioni->setCurrentWidget(ui->Tab_Impostazioni);
    bindHandlers();
    FormCreate();
}

TDialogo_prefer::~TDialogo_prefer() = default;

void TDialogo_prefer::bindHandlers()
{
    handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, &TDialogo_prefer::BitBtn1Click);
    handlers::connectHandler(ui->pagine, &QTabWidget::currentChanged, this, &TDialogo_prefer::pagineChange);
    handlers::connectHandler(ui->PagineSezioni, &QTabWidget::currentChanged, this, &TDialogo_prefer::PagineSezioniChange);
    // The previous row is not needed: symbol, layer and description are written into the row at
    // once, unlike the layer flags, which wait in their check boxes.
    handlers::connectHandler(ui->Lista_simboli, &QTreeWidget::currentItemChanged, this,
                             [this](QTreeWidgetItem *current, QTreeWidgetItem *) { Lista_simboliChange(current); });
    handlers::connectHandler(ui->Scrollimage, &QScrollBar::valueChanged, this, &TDialogo_prefer::ScrollimageChange);
    handlers::connectHandler(ui->Edit1, &QSpinBox::valueChanged, this, &TDialogo_prefer::Edit1Change);
    handlers::connectHandler(ui->EditDscriz, &QLineEdit::textChanged, this, &TDialogo_prefer::EditDscrizChange);
    // Button, menu action and the key caught in eventFilter share one method, so the rule on the
    // fixed rows holds for all three.
    handlers::connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { Lista_simboliKeyDown(Qt::Key_Insert); });
    handlers::connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { Lista_simboliKeyDown(Qt::Key_Delete); });
    handlers::connectHandler(ui->Inserisci1, &QAction::triggered, this, [this] { Lista_simboliKeyDown(Qt::Key_Insert); });
    handlers::connectHandler(ui->Elimina1, &QAction::triggered, this, [this] { Lista_simboliKeyDown(Qt::Key_Delete); });
    handlers::connectHandler(ui->Modifica1, &QAction::triggered, this, &TDialogo_prefer::Modifica1Click);
    handlers::connectHandler(ui->Lista_strati, &QTreeWidget::currentItemChanged, this, &TDialogo_prefer::Lista_stratiSelectItem);
    // itemChanged also reports changes made by code, so the methods that add or rename layer rows
    // block the list's signals first.
    handlers::connectHandler(ui->Lista_strati, &QTreeWidget::itemChanged, this,
                             [this](QTreeWidgetItem *item, int) { Lista_stratiEdited(item); });
    handlers::connectHandler(ui->Inserisci2, &QAction::triggered, this, [this] { Lista_stratiKeyDown(Qt::Key_Insert); });
    handlers::connectHandler(ui->Elimina2, &QAction::triggered, this, [this] { Lista_stratiKeyDown(Qt::Key_Delete); });
    handlers::connectHandler(ui->Modifica2, &QAction::triggered, this, &TDialogo_prefer::Modifica2Click);
    handlers::connectHandler(ui->Lista_simboli, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu lives on the stack while exec runs; its actions belong to the form and survive
        // it. The position is relative to the viewport, so the viewport has to map it to the
        // screen.
        QMenu menu(this);
        menu.addActions({ui->Inserisci1, ui->Elimina1, ui->Modifica1});
        menu.exec(ui->Lista_simboli->viewport()->mapToGlobal(at));
    });
    handlers::connectHandler(ui->Lista_strati, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addActions({ui->Inserisci2, ui->Elimina2, ui->Modifica2});
        menu.exec(ui->Lista_strati->viewport()->mapToGlobal(at));
    });
    ui->Lista_simboli->installEventFilter(this);
    ui->Lista_strati->installEventFilter(this);
}

void TDialogo_prefer::FormCreate()
{
    drawing::TranslateForm(this);
    ui->FrameGrigliaAreaSezioni->SetHeaders(TranslateText(QStringLiteral("DESCRIZIONE")), TranslateText(QStringLiteral("STRATO INIZIALE")),
                                            TranslateText(QStringLiteral("STRATO FINALE")));
    setChecked(ui->CheckListaStrati, 0, false);
    ui->CheckListaStrati->item(0)->setText(TranslateText(QStringLiteral("Sezioni trasversali")));
    ui->CheckListaStrati->item(1)->setText(TranslateText(QStringLiteral("Profili")));
    ui->Lista_strati->headerItem()->setText(0, TranslateText(QStringLiteral("STRATI")));
    int c = 0;
    for (const char *h : {"CODICE", "SIMBOLO", "LAYER", "DESCRIZIONE"})
        ui->Lista_simboli->headerItem()->setText(c++, TranslateText(QString::fromLatin1(h)));
}

// Takes the status of a call to m_cad together with the method's name. A check handed to
// SetProject replaces platform::OleCheck.
void TDialogo_prefer::cad(int32_t status, const char *member)
{
    if (m_check)
        m_check(status, QString::fromLatin1(member));
    else
        platform::OleCheck(status, QString::fromLatin1(member));
}

// m_cad and m_check are set before the first server call, because cad() uses the check, and the
// settings are complete before putControls shows them. A null cadServer is allowed: the bar is
// then disabled and the symbol calls are skipped.
void TDialogo_prefer::SetProject(const QString &base, kelvast::IComKelvast *cadServer, TCadCheck check, const TSettingsEnvironment &env)
{
    m_base = base;
    m_cad = cadServer;
    m_check = std::move(check);
    int32_t symbols = 0;
    if (m_cad)
        cad(m_cad->numero_simboli(&symbols), "numero_simboli");
    // An empty library leaves nothing to scroll through: the bar stays at 0 and is disabled.
    ui->Scrollimage->setRange(0, std::max(0, symbols - 1));
    ui->Scrollimage->setEnabled(symbols > 0);
    {
        // A change of the bar would run ScrollimageChange, which selects a symbol on the server
        // and can write its name into the current row. Going back to 0 must do neither.
        const QSignalBlocker quiet(ui->Scrollimage);
        ui->Scrollimage->setValue(0);
    }
    TProjectSettingsFile file(m_base);
    if (m_newProject) {
        file.WriteNewProjectDefaults(m_settings);
    } else {
        // env is const, so a copy takes the server: a cad set by the caller stays, a null one
        // becomes m_cad.
        TSettingsEnvironment e = env;
        if (!e.cad)
            e.cad = m_cad;
        file.LoadAll(m_settings, e);
    }
    putControls();
}

// The counterpart of takeControls. A setting added here needs its line there too, or a save would
// carry the loaded value instead of the user's.
void TDialogo_prefer::putControls()
{
    // Clearing and refilling can change the current row; blocked, that does not reach
    // Lista_simboliChange and the symbol server.
    const QSignalBlocker quietCodes(ui->Lista_simboli);
    // While this is set, Edit1Change and EditDscrizChange return at once, so filling the form
    // cannot write into a code row.
    m_filling = true;
    const TProjectSettings &s = m_settings;
    QLineEdit *lines[] = {ui->Edit_Progetto1, ui->Edit_Progetto2, ui->Edit_Progetto3, ui->Edit_Progetto4, ui->Edit_Progetto5};
    for (int i = 0; i < 5; ++i)
        lines[i]->setText(s.lines[i]);

    ui->ScalaSim->setText(s.symbolScaleText);
    ui->Lista_simboli->clear();
    for (const TPointCode &c : s.codes)
        new QTreeWidgetItem(ui->Lista_simboli, {c.code, c.symbol, c.layer, c.description});
    // Tree items are not editable by default; without this flag editItem in Modifica1Click would
    // open no editor.
    for (int i = 0; i < ui->Lista_simboli->topLevelItemCount(); ++i)
        ui->Lista_simboli->topLevelItem(i)->setFlags(ui->Lista_simboli->topLevelItem(i)->flags() | Qt::ItemIsEditable);

    setReal(ui->Edit_dimtesto, s.curveText);
    setReal(ui->Edit_Iso_curve, s.isoCurve);
    ui->Spin_ISO->setValue(s.mainCurves);
    ui->Spin_DENS->setValue(s.labelDensity);
    setReal(ui->Edit_scala, s.curveScale);
    setReal(ui->Edit_passoVolumi, s.volumeStep);

    setReal(ui->Edit_te_sez, s.secText);
    setReal(ui->Edit_ScalaX_sez, s.secScaleX);
    setReal(ui->Edit_ScalaY_sez, s.secScaleY);
    setReal(ui->Edit_DIMRIG_sez, s.secRow);
    setReal(ui->edit_Cifre_Sez, s.secDigits);
    ui->Check_prog_Sezioni->setChecked(s.secProgressives);
    setReal(ui->edit_largP_Sezione, s.secSheet);
    ui->FlagSezioniOsservatoreFineStrada->setChecked(s.secTowardsEnd);
    ui->CheckTracciaScalaSez->setChecked(s.secWriteScale);
    ui->TipoQuoteSezioni->setCurrentIndex(s.secLevelKind);

    {
        // Rows and m_layerFlags are out of step until the loop ends, so the handlers that read one
        // by the index of the other must not run meanwhile.
        const QSignalBlocker quietLayers(ui->Lista_strati);
        ui->Lista_strati->clear();
        m_layerFlags.clear();
        QStringList names;
        for (const TLayerEntry &l : s.layers) {
            auto *item = new QTreeWidgetItem(ui->Lista_strati, {l.name});
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            // One pair per row, in row order: first is the sections flag, second the profiles
            // flag. Inserting or deleting a row has to keep this pairing.
            m_layerFlags.emplace_back(l.inSections, l.inProfiles);
            names << l.name;
        }
        TFrameGrigliaCombo *grid = ui->FrameGrigliaAreaSezioni;
        grid->SetChoices(names);
        // Row 0 is left to the headers, so two rows mean one line, whose three cells are emptied
        // of what an earlier fill put there.
        grid->Griglia()->SetRowCount(2);
        for (int c = 0; c < 3; ++c)
            grid->Griglia()->SetCells(c, 1, QString());
        int placed = 0;
        for (const TAreaComparison &c : s.comparisons) {
            const int first = static_cast<int>(names.indexOf(c.initialLayer));
            const int second = static_cast<int>(names.indexOf(c.finalLayer));
            // A comparison is shown when both its layers are in the list. placed counts the
            // accepted ones, so no gap is left: of three comparisons with the second skipped, the
            // others go to rows 1 and 2.
            if (first < 0 || second < 0)
                continue;
            grid->SetRow(++placed, c.name, second, first);
        }
    }

    setReal(ui->Edit_te_prof, s.profText);
    setReal(ui->Edit_ScalaX_prof, s.profScaleX);
    setReal(ui->Edit_ScalaY_prof, s.profScaleY);
    setReal(ui->Edit_DIMRIG_prof, s.profRow);
    setReal(ui->edit_largP_profilo, s.profPage);
    ui->edit_riga_prof->setText(s.profExtraRow);
    setReal(ui->edit_Cifre_Profilo, s.profDigits);
    ui->Check_quote_parziali->setChecked(s.profDifferencesRow);
    ui->CheckDisegnaDislivelli->setChecked(s.profDrawDifferences);
    ui->ChecknomePiccVert->setChecked(s.profStakesVertical);

    setReal(ui->Edit_TESTO_PLAN, s.planText);
    setReal(ui->Edit_DEnom_plan, s.planScale);
    ui->CheckPlanim3D->setChecked(s.plan3D);
    setReal(ui->ncifrePlan, s.planDigits);
    ui->CheckMuriPlan->setChecked(s.planWalls);
    setReal(ui->edit_passo_assi, s.planAxisStep);

    ui->lista_zenit->setCurrentIndex(s.zenithMode);
    ui->CheckAccettaPuntiRipetuti->setChecked(s.acceptRepeatedPoints);
    m_filling = false;
}

// Needs the widgets filled by putControls, since it overwrites m_settings with what they hold. The
// lists are cleared and rebuilt, so a second call replaces the entries instead of adding them
// again.
void TDialogo_prefer::takeControls()
{
    TProjectSettings &s = m_settings;
    QLineEdit *lines[] = {ui->Edit_Progetto1, ui->Edit_Progetto2, ui->Edit_Progetto3, ui->Edit_Progetto4, ui->Edit_Progetto5};
    for (int i = 0; i < 5; ++i)
        s.lines[i] = lines[i]->text();

    // symbolScaleText is what putControls displays. It follows the field only when Set answers
    // true; otherwise the earlier text stays.
    if (s.symbolScale.Set(ui->ScalaSim->Getvalore()))
        s.symbolScaleText = ui->ScalaSim->text();
    s.codes.clear();
    for (int i = 0; i < ui->Lista_simboli->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = ui->Lista_simboli->topLevelItem(i);
        s.codes.append({it->text(kCodeColumn), it->text(kSymbolColumn), it->text(kLayerColumn), it->text(kDescriptionColumn)});
    }

    takeReal(ui->Edit_dimtesto, s.curveText);
    takeReal(ui->Edit_Iso_curve, s.isoCurve);
    s.mainCurves = ui->Spin_ISO->value();
    s.labelDensity = ui->Spin_DENS->value();
    takeReal(ui->Edit_scala, s.curveScale);
    takeReal(ui->Edit_passoVolumi, s.volumeStep);

    takeReal(ui->Edit_te_sez, s.secText);
    takeReal(ui->Edit_ScalaX_sez, s.secScaleX);
    takeReal(ui->Edit_ScalaY_sez, s.secScaleY);
    takeReal(ui->Edit_DIMRIG_sez, s.secRow);
    takeReal(ui->edit_Cifre_Sez, s.secDigits);
    s.secProgressives = ui->Check_prog_Sezioni->isChecked();
    takeReal(ui->edit_largP_Sezione, s.secSheet);
    s.secTowardsEnd = ui->FlagSezioniOsservatoreFineStrada->isChecked();
    s.secWriteScale = ui->CheckTracciaScalaSez->isChecked();
    s.secLevelKind = ui->TipoQuoteSezioni->currentIndex();

    // The current layer's flags live in the two check boxes until another row is selected. Without
    // this step the last ticks made before saving would be lost.
    if (QTreeWidgetItem *current = ui->Lista_strati->currentItem())
        storeLayerFlags(ui->Lista_strati->indexOfTopLevelItem(current));
    s.layers.clear();
    for (int i = 0; i < ui->Lista_strati->topLevelItemCount(); ++i) {
        // Row and pair match by index; a row without a pair counts as drawn in both sections and
        // profiles.
        const auto flags = i < static_cast<int>(m_layerFlags.size()) ? m_layerFlags[i] : std::pair{true, true};
        s.layers.append({ui->Lista_strati->topLevelItem(i)->text(0), flags.first, flags.second});
    }
    s.comparisons.clear();
    const foundation::TStringGrid *grid = ui->FrameGrigliaAreaSezioni->Griglia();
    for (int r = 1; r < grid->RowCount(); ++r)
        s.comparisons.append({grid->Cells(0, r), grid->Cells(1, r), grid->Cells(2, r)});

    takeReal(ui->Edit_te_prof, s.profText);
    takeReal(ui->Edit_ScalaX_prof, s.profScaleX);
    takeReal(ui->Edit_ScalaY_prof, s.profScaleY);
    takeReal(ui->Edit_DIMRIG_prof, s.profRow);
    takeReal(ui->edit_largP_profilo, s.profPage);
    // Cut to the first 25 characters: 30 typed leave 25 in the settings, a shorter text stays
    // whole. The field itself is not changed.
    s.profExtraRow = ui->edit_riga_prof->text().left(25);
    takeReal(ui->edit_Cifre_Profilo, s.profDigits);
    s.profDifferencesRow = ui->Check_quote_parziali->isChecked();
    s.profDrawDifferences = ui->CheckDisegnaDislivelli->isChecked();
    s.profStakesVertical = ui->ChecknomePiccVert->isChecked();

    takeReal(ui->Edit_TESTO_PLAN, s.planText);
    takeReal(ui->Edit_DEnom_plan, s.planScale);
    s.plan3D = ui->CheckPlanim3D->isChecked();
    takeReal(ui->ncifrePlan, s.planDigits);
    s.planWalls = ui->CheckMuriPlan->isChecked();
    takeReal(ui->edit_passo_assi, s.planAxisStep);

    s.zenithMode = ui->lista_zenit->currentIndex();
    s.acceptRepeatedPoints = ui->CheckAccettaPuntiRipetuti->isChecked();
}

// Not a plain getter: it collects the widgets first, so the answer includes changes not yet saved.
TProjectSettings TDialogo_prefer::Settings()
{
    takeControls();
    return m_settings;
}

// The button and reject both come here. m_saved is set after the save, so an exception leaving the
// save skips both the flag and accept, and the dialog stays open with its contents.
void TDialogo_prefer::BitBtn1Click()
{
    if (m_cad)
        cad(m_cad->Nascondi_dialogo_simb(), "Nascondi_dialogo_simb");
    takeControls();
    // Read-only skips the file alone; the menu below still follows the layer list as edited.
    if (!m_readOnly)
        foundation::RunSaveAction([this] { TProjectSettingsFile(m_base).SaveAll(m_settings); });
    QStringList names;
    for (const TLayerEntry &l : std::as_const(m_settings.layers))
        names << l.name;
    FillLayerMenu(m_layerMenu, names, m_layerClick);
    m_saved = true;
    accept();
}

void TDialogo_prefer::SetReadOnly(bool readOnly)
{
    // The suffix is added on the change to read-only, so repeating the call with true does not add
    // it twice.
    if (readOnly && !m_readOnly)
        setWindowTitle(windowTitle() + QStringLiteral(" (") + TranslateText(QStringLiteral("sola lettura")) + u')');
    m_readOnly = readOnly;
}

// A successful save ends the dialog through accept, so the caller gets Accepted after Escape too.
void TDialogo_prefer::reject()
{
    // Escape or a window manager's close: saved as "Chiudi" saves, never lost. A save that
    // failed (told in its box) keeps the dialog open with what was typed, as "Chiudi" does.
    if (m_saved)
        QDialog::reject();
    else
        handlers::guarded(this, [this] { BitBtn1Click(); });
}

// Replaces whatever actions the menu holds. Each new one hands its position in layers to click:
// with three names, the second calls click(1). A null menu is left out, and an empty click leaves
// the actions unconnected.
void TDialogo_prefer::FillLayerMenu(QMenu *menu, const QStringList &layers, const TLayerClick &click)
{
    if (!menu)
        return;
    // Works on a copy of the list, since removeAction changes the menu's own.
    const QList<QAction *> old = menu->actions();
    for (QAction *a : old) {
        menu->removeAction(a);
        // deleteLater waits for the event loop, so an action whose trigger is still being handled
        // is not destroyed under it.
        a->deleteLater();
    }
    for (int i = 0; i < layers.size(); ++i) {
        QAction *item = menu->addAction(layers[i]);
        item->setCheckable(true);
        item->setChecked(i == 0);
        // click and i are captured by value, because the parameter and the loop variable are gone
        // when the action is triggered.
        if (click)
            handlers::connectHandler(item, &QAction::triggered, menu, [click, i] { click(i); });
    }
}

bool TDialogo_prefer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
            if (watched == ui->Lista_simboli)
                handlers::guarded(this, [&] { Lista_simboliKeyDown(key); });
            else if (watched == ui->Lista_strati)
                handlers::guarded(this, [&] { Lista_stratiKeyDown(key); });
            else
                return QDialog::eventFilter(watched, event);
            // Consumed, so the list does not handle the key as well. The same keys from another
            // watched object go on to QDialog above.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- symbols page -----------------------------------------------------------------------------

void TDialogo_prefer::pagineChange(int index)
{
    // The symbol window shows only while the symbols page does.
    if (ui->pagine->widget(index) == ui->Tab_Simboli)
        Tab_SimboliEnter();
    else if (ui->pagine->widget(m_lastPage) == ui->Tab_Simboli)
        Tab_SimboliExit();
    // The signal names just the new page, so the old index is kept for the next change: on leaving
    // the symbols page it tells that the symbol window has to be hidden.
    m_lastPage = index;
}

void TDialogo_prefer::Tab_SimboliEnter()
{
    if (m_cad)
        cad(m_cad->Mostra_dialogo_simb(false), "Mostra_dialogo_simb");
}

void TDialogo_prefer::Tab_SimboliExit()
{
    if (m_cad)
        cad(m_cad->Nascondi_dialogo_simb(), "Nascondi_dialogo_simb");
}

void TDialogo_prefer::Lista_simboliChange(QTreeWidgetItem *current)
{
    // Null means that no row is current any more, for example after the list has been emptied.
    if (!current)
        return;
    if (m_cad) {
        bool found = false;
        cad(m_cad->Seleziona_simbolo_daSTR(current->text(kSymbolColumn), &found), "Seleziona_simbolo_daSTR");
    }
    // setValue and setText would otherwise run Edit1Change and EditDscrizChange, which write into
    // the row just selected. toInt gives 0 for a layer text that is not a number, and the spin
    // box's number would then replace that text.
    m_filling = true;
    ui->Edit1->setValue(current->text(kLayerColumn).toInt());
    ui->EditDscriz->setText(current->text(kDescriptionColumn));
    m_filling = false;
}

// The bar's position is the symbol's index in the library. With no current row the server's
// selection still changes, and a code inserted later asks the server for its current symbol name.
void TDialogo_prefer::ScrollimageChange(int position)
{
    if (!m_cad)
        return;
    bool exists = false;
    cad(m_cad->seleziona_simbolo(position, &exists), "seleziona_simbolo");
    QTreeWidgetItem *current = ui->Lista_simboli->currentItem();
    // A position without a symbol must leave the row's name as it is.
    if (!exists || !current)
        return;
    QString name;
    cad(m_cad->Nome_simbolo_corr(&name), "Nome_simbolo_corr");
    current->setText(kSymbolColumn, name);
}

void TDialogo_prefer::Edit1Change(int value)
{
    // Tells a value set by Lista_simboliChange from one entered by the user. The user's goes
    // straight into the row, where takeControls will read it.
    if (m_filling)
        return;
    if (QTreeWidgetItem *current = ui->Lista_simboli->currentItem())
        current->setText(kLayerColumn, QString::number(value));
}

void TDialogo_prefer::EditDscrizChange(const QString &text)
{
    if (m_filling)
        return;
    if (QTreeWidgetItem *current = ui->Lista_simboli->currentItem())
        current->setText(kDescriptionColumn, text);
}

// Takes a Qt key code. Insert adds a row at the end, Delete removes the current one after a
// question, and other codes do nothing.
void TDialogo_prefer::Lista_simboliKeyDown(int key)
{
    QTreeWidget *list = ui->Lista_simboli;
    if (key == Qt::Key_Insert) {
        QString symbol;
        if (m_cad)
            cad(m_cad->Nome_simbolo_corr(&symbol), "Nome_simbolo_corr");
        // The new name comes from the row count: with 20 rows the new code is Cod21.
        const int n = list->topLevelItemCount();
        auto *item = new QTreeWidgetItem(list, {QStringLiteral("Cod") + QString::number(n + 1), symbol, QStringLiteral("1"), QString()});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        return;
    }
    QTreeWidgetItem *current = list->currentItem();
    if (key != Qt::Key_Delete || !current)
        return;
    const int index = list->indexOfTopLevelItem(current);
    // Indexes from 0 to kFixedCodes - 1 are refused before the question is asked.
    if (index < TProjectSettings::kFixedCodes) {
        dialogs::showError(this, TranslateText(QStringLiteral("I primi 15 simboli non possono essere cancellati")));
        return;
    }
    // takeTopLevelItem only detaches the row and hands over its ownership, so after a Yes it has
    // to be deleted here.
    if (dialogs::messageBox(this, TranslateText(QStringLiteral("Sei sicuro di cancellare il Codice : ")) + current->text(kCodeColumn),
                            QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
        == dialogs::Yes)
        delete list->takeTopLevelItem(index);
}

void TDialogo_prefer::Modifica1Click()
{
    QTreeWidgetItem *current = ui->Lista_simboli->currentItem();
    if (!current)
        return;
    if (ui->Lista_simboli->indexOfTopLevelItem(current) < TProjectSettings::kFixedCodes) {
        dialogs::showError(this, TranslateText(QStringLiteral("I nomi dei primi 15 simboli non possono essere modificati")));
        return;
    }
    // Only the code is edited in place; symbol, layer and description change through the bar, the
    // spin box and the text field.
    ui->Lista_simboli->editItem(current, kCodeColumn);
}

// --- layers page ------------------------------------------------------------------------------

void TDialogo_prefer::storeLayerFlags(int row)
{
    // indexOfTopLevelItem gives -1 for an item that is not a top-level row of the list; such an
    // index is ignored, as is one past the last pair.
    if (row < 0 || row >= static_cast<int>(m_layerFlags.size()))
        return;
    m_layerFlags[row] = {isChecked(ui->CheckListaStrati, 0), isChecked(ui->CheckListaStrati, 1)};
}

// The two check boxes are one editor shared by all the layers. Going from row 2 to row 3 first
// stores them in m_layerFlags[2], then shows m_layerFlags[3]; loading first would overwrite the
// ticks of row 2 before they are kept.
void TDialogo_prefer::Lista_stratiSelectItem(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (previous)
        storeLayerFlags(ui->Lista_strati->indexOfTopLevelItem(previous));
    if (!current)
        return;
    const int row = ui->Lista_strati->indexOfTopLevelItem(current);
    // Turned on again for each row, since a visit to row 0 disables the boxes.
    ui->CheckListaStrati->setEnabled(true);
    ui->LabelStratoCorrente->setText(current->text(0));
    if (row >= 0 && row < static_cast<int>(m_layerFlags.size())) {
        setChecked(ui->CheckListaStrati, 0, m_layerFlags[row].first);
        setChecked(ui->CheckListaStrati, 1, m_layerFlags[row].second);
    }
    // The terrain is drawn everywhere: its flags are not the user's to change.
    if (row == 0)
        ui->CheckListaStrati->setEnabled(false);
}

void TDialogo_prefer::Lista_stratiKeyDown(int key)
{
    QTreeWidget *list = ui->Lista_strati;
    if (key == Qt::Key_Insert) {
        // A new layer starts with the first layer's flags. They are copied by value, because
        // resize may move the vector's storage.
        const auto first = m_layerFlags.empty() ? std::pair{true, true} : m_layerFlags.front();
        // Brings the pairs level with the existing rows, so the one pushed next gets the new row's
        // index: with 4 rows, index 4.
        m_layerFlags.resize(list->topLevelItemCount());
        m_layerFlags.push_back(first);
        QTreeWidgetItem *item;
        {
            // Changing an item's flags counts as a change of the item, so unblocked signals would
            // run Lista_stratiEdited on the row before it is the current one.
            const QSignalBlocker quiet(list);
            item = new QTreeWidgetItem(list, {QStringLiteral("STRATO@")});
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        // Runs Lista_stratiSelectItem, which keeps the previous row's ticks and loads the new
        // pair, so that pair has to exist by now. The editor then opens on the placeholder name.
        list->setCurrentItem(item);
        list->editItem(item, 0);
        return;
    }
    QTreeWidgetItem *current = list->currentItem();
    if (key != Qt::Key_Delete || !current)
        return;
    const int index = list->indexOfTopLevelItem(current);
    if (index < TProjectSettings::kFixedLayers) {
        dialogs::showError(this, TranslateText(QStringLiteral("I primi due strati non possono essere modificati")));
        return;
    }
    if (dialogs::messageBox(this, TranslateText(QStringLiteral("Sei sicuro di cancellare lo strato : ")) + current->text(0), QString(),
                            dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
        != dialogs::Yes)
        return;
    // The checks still show the deleted layer's flags: they must not land on its successor.
    {
        // Taking the row can move the current one, and the handler would run while rows and pairs
        // disagree. Both go together: when row 2 is deleted, the pair at index 3 moves to 2 along
        // with its layer.
        const QSignalBlocker quiet(list);
        delete list->takeTopLevelItem(index);
        if (index < static_cast<int>(m_layerFlags.size()))
            m_layerFlags.erase(m_layerFlags.begin() + index);
    }
    // Stands in for the blocked signal. The null previous skips the store, and the check boxes are
    // loaded from the layer that is now current.
    Lista_stratiSelectItem(list->currentItem(), nullptr);
}

void TDialogo_prefer::Modifica2Click()
{
    QTreeWidgetItem *current = ui->Lista_strati->currentItem();
    if (!current)
        return;
    // Here the fixed layers keep their names, as Lista_stratiKeyDown keeps them from being
    // deleted.
    if (ui->Lista_strati->indexOfTopLevelItem(current) < TProjectSettings::kFixedLayers) {
        dialogs::showError(this, TranslateText(QStringLiteral("I nomi dei primi due strati non possono essere modificati")));
        return;
    }
    ui->Lista_strati->editItem(current, 0);
}

// Runs after a rename. The name goes through NormalizedLayerName and is written back only when
// that changed it.
void TDialogo_prefer::Lista_stratiEdited(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString name = TProjectSettings::NormalizedLayerName(item->text(0));
    if (name != item->text(0)) {
        // Writing the name back would raise itemChanged again and call this method from within
        // itself.
        const QSignalBlocker quiet(ui->Lista_strati);
        item->setText(0, name);
    }
    ui->LabelStratoCorrente->setText(name);
}

void TDialogo_prefer::PagineSezioniChange(int index)
{
    QWidget *page = ui->PagineSezioni->widget(index);
    if (page == ui->Tab_OpzioniStrati) {
        // When another row or none was current, this runs Lista_stratiSelectItem, so the check
        // boxes show the first layer's flags. An empty list selects nothing.
        if (QTreeWidgetItem *first = ui->Lista_strati->topLevelItem(0))
            ui->Lista_strati->setCurrentItem(first);
    } else if (page == ui->Tab_CalcoloAree) {
        // The names are read from the list as it stands, because m_settings does not know the
        // layers added or renamed since the last takeControls.
        QStringList names;
        for (int i = 0; i < ui->Lista_strati->topLevelItemCount(); ++i)
            names << ui->Lista_strati->topLevelItem(i)->text(0);
        ui->FrameGrigliaAreaSezioni->SetChoices(names);
        ui->FrameGrigliaAreaSezioni->Activate();
    }
}

} // namespace shell
