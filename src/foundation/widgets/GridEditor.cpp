#include "foundation/widgets/GridEditor.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/GridRows.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/DialogoTabulati.h"
#include "foundation/widgets/RowLife.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/core/fileset.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include "foundation/widgets/FormUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <memory>

namespace foundation {

namespace dialogs = platform::dialogs;
using platform::handlers::guarded;

namespace {
// The editor whose CAD input (a point input or a command it started) the CAD window runs now:
// one at a time, as the CAD window runs one input at a time.
QPointer<QObject> &cadInputOwner()
{
    static QPointer<QObject> owner;
    return owner;
}

// Save questions asked so far: a close tells a No answered from a Discard where nothing was asked.
int g_saveQuestions = 0;

bool ownsCadInput(const QObject *editor)
{
    return cadInputOwner().data() == editor;
}

// The editor whose point input (StartNewRowsInput, StartRowInput, StartCommandInput) the CAD window runs, while it owns the input:
// its points are its own, whatever other window listens meanwhile.
QPointer<QObject> &pointInputOf()
{
    static QPointer<QObject> editor;
    return editor;
}

// The editor being told that the input it gave up on closing ended: its EndPointInput then
// enters nothing (the CAD window runs no input of it any more, and maybe the user's own).
const QObject *&givingUpInputOf()
{
    static const QObject *editor = nullptr;
    return editor;
}

// Keeps a points-book button pressed exactly while the book's window is shown, however the
// window was shown or closed (its own button, Esc, the title bar's close box).
class TBookButtonFollower : public QObject
{
public:
    TBookButtonFollower(QAbstractButton *button, QWidget *book) : QObject(button), m_button(button), m_book(book)
    {
        book->installEventFilter(this);
    }
    ~TBookButtonFollower() override
    {
        if (m_book)
            m_book->removeEventFilter(this);
    }
    QWidget *Book() const { return m_book; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A minimised window comes back by itself: only the program's own shows and hides count.
        if (watched == m_book && !event->spontaneous() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            m_button->setChecked(event->type() == QEvent::Show);
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractButton *m_button;
    QPointer<QWidget> m_book;
};

bool isReturn(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

void PrepareGridForm(QWidget *form, const std::vector<QTableView *> &grids, QLineEdit *receiver)
{
    PrepareForm(form);
    for (QTableView *grid : grids) {
        grid->verticalHeader()->setDefaultSectionSize(form->fontMetrics().height() + 7);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    }
    if (receiver) {
        receiver->setFixedWidth(1);
        receiver->setEnabled(false);
    }
}

void TogglePointsBook(IPointsBook &book, QAbstractButton *button, const std::function<void()> &shown,
                      const std::function<void()> &hidden)
{
    if (book.PointBookShown()) {
        button->setChecked(false);
        book.ShowPointBook(false);
        if (hidden)
            hidden();
    } else {
        if (shown)
            shown();
        book.ShowPointBook(true);
        button->setChecked(true);
    }
}

void KeepButtonWithPointsBook(QAbstractButton *button, IPointsBook *book)
{
    if (!button)
        return;
    auto *window = dynamic_cast<QWidget *>(book);
    auto *follower = button->findChild<TBookButtonFollower *>(QString(), Qt::FindDirectChildrenOnly);
    if (follower && follower->Book() == window)
        return;
    delete follower;
    if (window)
        new TBookButtonFollower(button, window);
}

QString FileBesideProgram(const QString &extension)
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + u'/' + exe.completeBaseName() + extension;
}

TGridEditor::TGridEditor(QWidget *form, QTableView *grid) : QObject(form), m_form(form), m_grid(grid)
{
    m_cadSwitch = form->findChild<QAbstractButton *>(QStringLiteral("cad_butt"));
}

void TGridEditor::SetCadSwitch(QAbstractButton *button)
{
    m_cadSwitch = button;
}

bool TGridEditor::CadSwitchedOff() const
{
    return m_cadSwitch && m_cadSwitch->isCheckable() && !m_cadSwitch->isChecked();
}

// --- keys ------------------------------------------------------------------------------------

void TGridEditor::OnGridLeft(std::function<void()> left)
{
    m_left = std::move(left);
    m_leftFormType = m_form->metaObject();
    m_grid->installEventFilter(this);
}

void TGridEditor::SetGridKeys(QWidget *returnField, std::function<void()> insert, std::function<void()> remove,
                              std::function<void()> enter, const QString &insertText, const QString &removeText)
{
    m_insertText = insertText;
    m_removeText = removeText;
    m_returnField = returnField;
    m_insert = std::move(insert);
    m_remove = std::move(remove);
    m_enter = std::move(enter);
    m_grid->installEventFilter(this);
}

void TGridEditor::SetConfirmKeys(const std::vector<QWidget *> &fields, const std::function<void()> &confirm)
{
    // The fields of one call share their confirmation: closing runs it once for them all.
    const std::size_t first = m_returnKeys.size();
    for (QWidget *f : fields) {
        SetReturnKey(f, confirm);
        watchEditBar(f, first);
    }
    m_form->installEventFilter(this);
    watchEntries();
    QAbstractItemModel *model = m_grid->model();
    if (model && !m_watchingGrid) {
        // A confirmation stores the row: the grid changes, and the edit bar shows it.
        m_watchingGrid = true;
        auto changed = [this] {
            ++m_gridChanges;
            forgetEditBar();
        };
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    }
}

namespace {
// Two texts of the same number ("55.5" and "55.500": a number field rewrites its text on leaving).
bool sameNumber(const QString &a, const QString &b)
{
    double x = 0.0, y = 0.0;
    return TryTextToFloat(a.trimmed(), x) && TryTextToFloat(b.trimmed(), y) && x == y;
}
} // namespace

void TGridEditor::watchEditBar(QWidget *field, std::size_t confirm)
{
    const std::size_t at = m_editBar.size();
    m_editBar.push_back({field, confirm, QString(), QString(), false});
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        m_editBar.back().shown = edit->text();
        connect(edit, &QLineEdit::textEdited, this, [this, at](const QString &text) {
            m_editBar[at].edited = true;
            m_editBar[at].typed = text;
        });
        connect(edit, &QLineEdit::textChanged, this, [this, at](const QString &text) {
            TEditBarField &f = m_editBar[at];
            if (f.edited && (text == f.typed || sameNumber(text, f.typed))) {
                f.typed = text; // the user's own change, or the field rewriting the user's number
                return;
            }
            f.shown = text; // the program's
            f.edited = false;
        });
    } else if (auto *combo = qobject_cast<QComboBox *>(field)) {
        m_editBar.back().shown = combo->currentText();
        // A choice changes the current item first, then says it was the user's.
        connect(combo, &QComboBox::currentTextChanged, this, [this, at](const QString &text) {
            TEditBarField &f = m_editBar[at];
            if (!(f.edited && text == f.typed))
                f.edited = false;
        });
        connect(combo, &QComboBox::activated, this, [this, at, combo](int) {
            m_editBar[at].edited = true;
            m_editBar[at].typed = combo->currentText();
        });
    }
}

bool TGridEditor::fieldPending(const TEditBarField &f) const
{
    if (!f.edited || !f.field->isEnabled())
        return false;
    if (auto *edit = qobject_cast<QLineEdit *>(f.field))
        return !edit->isReadOnly() && edit->text() != f.shown && !sameNumber(edit->text(), f.shown);
    // A list chosen back to the item the program showed holds nothing unconfirmed.
    if (auto *combo = qobject_cast<QComboBox *>(f.field))
        return combo->currentText() != f.shown;
    return true;
}

bool TGridEditor::EditBarPending() const
{
    return std::any_of(m_editBar.begin(), m_editBar.end(), [this](const TEditBarField &f) { return fieldPending(f); });
}

void TGridEditor::watchEntries() const
{
    // The user's own entries anywhere in the window (EditBarState), fields made later included:
    // their keys, counted before any handler of the entry runs (a list that confirms its row when
    // chosen changes the rows after the key that chose it).
    auto *self = const_cast<TGridEditor *>(this);
    for (QWidget *f : m_form->findChildren<QWidget *>())
        if ((qobject_cast<QLineEdit *>(f) || qobject_cast<QComboBox *>(f)) && !m_entryFields.contains(f)) {
            m_entryFields.insert(f);
            f->installEventFilter(self);
            connect(f, &QObject::destroyed, self, [self, f] { self->m_entryFields.remove(f); });
        }
}

QStringList TGridEditor::EditBarState() const
{
    watchEntries();
    // The fields of the bar, whoever set them (the user, the editor's next proposal, a
    // renumbering), and what the user typed or chose anywhere in the window (a list that confirms
    // its row when chosen, as the traverse's station, is no field of the bar). What the program
    // sets outside the bar (a total, a shift measured, an error shown) changes nothing of it.
    QStringList state;
    const auto add = [&state](const QWidget *f) {
        if (auto *edit = qobject_cast<const QLineEdit *>(f))
            state << edit->text();
        else if (auto *combo = qobject_cast<const QComboBox *>(f))
            state << combo->currentText();
    };
    for (const TEditBarField &f : m_editBar)
        add(f.field);
    for (const TPanelField &f : m_panel)
        add(f.field);
    state << QString::number(m_userEntries);
    return state;
}

void TGridEditor::forgetEditBar() const
{
    for (TEditBarField &f : m_editBar)
        f.edited = false;
}

bool TGridEditor::confirmEditBarOnClose()
{
    std::vector<std::size_t> confirms;
    for (const TEditBarField &f : m_editBar) {
        if (!fieldPending(f))
            continue;
        // A number the field refuses: its box, its old value back, and the window stays.
        if (!CheckRealEntry(f.field))
            return false;
        if (std::find(confirms.begin(), confirms.end(), f.confirm) == confirms.end())
            confirms.push_back(f.confirm);
    }
    if (confirms.empty())
        return true;
    const unsigned long changes = m_gridChanges;
    const unsigned long asked = dialogs::requestCount();
    for (std::size_t c : confirms)
        guarded(m_form, [&] { m_returnKeys[c].second(); });
    // Stored, or given up without a word: the close goes on. Refused with a word (a box said
    // why): the window stays with what was typed or chosen, still unconfirmed, so the next close
    // asks again.
    const bool refused = m_gridChanges == changes && dialogs::requestCount() != asked;
    if (!refused)
        forgetEditBar();
    return !refused;
}

void TGridEditor::SetReturnKey(QWidget *field, std::function<void()> action)
{
    m_returnKeys.emplace_back(field, std::move(action));
    field->installEventFilter(this);
}

void TGridEditor::GuardConfirmButton(QAbstractButton *button)
{
    m_confirmButtons.push_back(button);
    button->installEventFilter(this);
}

void TGridEditor::ListenOnFocus(QWidget *field)
{
    m_focusFields.push_back(field);
    field->installEventFilter(this);
}

void TGridEditor::SetWindowRules(QWidget *panel, QAbstractButton *newButton)
{
    m_alignedPanel = panel;
    m_newButton = newButton;
    m_form->installEventFilter(this);
    if (auto *grid = qobject_cast<TStringGrid *>(m_grid); grid && panel)
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this, grid] {
            guarded(m_form, [this, grid] { AlignPanelToGridColumns(*grid, *m_alignedPanel); });
        });
}

bool TGridEditor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && m_entryFields.contains(watched))
        ++m_userEntries;
    if (m_receiver && watched == m_receiver && type == QEvent::KeyPress) {
        const int code = platform::winmsg::charCodeOf(static_cast<QKeyEvent *>(event));
        if (code != cadDrawingReplaced && CadSwitchedOff())
            return true; // a switch that is off takes nothing from the CAD window
        if (code == cadDrawingReplaced && m_drawingFile && Cad()) {
            guarded(m_form, [this] {
                ReadCursor();
                ReopenDrawing(m_drawingFile());
            });
        } else if (m_onCode) {
            // The CAD window tells that the input ended: it is nobody's any more.
            // A point of the editor's input: a confirmation it runs writes the row the point was
            // given (PointRow, PartRow, RowInputPoint), or none.
            const bool inputPoint = isInputPoint(code);
            // A code the editor's inputs send their points with, while no such input of its runs
            // (a click on the drawing, a point typed with no step started): no input step the
            // user started is waiting for it, so it reaches no row.
            if (!inputPoint && isInputCode(code))
                return true;
            const bool point = m_life && inputPoint;
            if ((code == cadInputDone || code == cadPointsExtracted) && ownsCadInput(this)) {
                cadInputOwner() = nullptr;
                m_inputKind = TInputKind::None;
            }
            if (point) {
                const TRowLife::TPointTurn turn(*m_life);
                guarded(m_form, [&] { m_onCode(code); });
            } else {
                guarded(m_form, [&] { m_onCode(code); });
            }
        }
        return true;
    }
    if (type == QEvent::MouseButtonPress
        && std::find(m_confirmButtons.begin(), m_confirmButtons.end(), watched) != m_confirmButtons.end()) {
        // A button takes no focus from the field: the field's entry is checked here, before
        // the click confirms it.
        QWidget *focus = QApplication::focusWidget();
        if (focus && m_form->isAncestorOf(focus) && !CheckRealEntry(focus))
            return true;
        return QObject::eventFilter(watched, event);
    }
    if (m_drop && m_dropViewport && watched == m_dropViewport) {
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (m_acceptsDrop(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (type == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (m_acceptsDrop(drop->mimeData())) {
                drop->acceptProposedAction();
                guarded(m_form, [this, drop] { m_drop(drop->mimeData()); });
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_grid) {
        if (type == QEvent::FocusIn) {
            if (m_enter)
                guarded(m_form, [this] { m_enter(); });
        } else if (type == QEvent::FocusOut) {
            // A form being destroyed is no longer of its own type: its grid's last focus loss
            // does not reach its handler. Nor does the window losing the activation (a click in
            // the CAD window) or a popup menu: the grid keeps the focus of its window, and a
            // pick there still selects a row.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (m_left && m_form->metaObject() == m_leftFormType && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason)
                guarded(m_form, [this] { m_left(); });
        } else if (type == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (isReturn(event) && m_returnField) {
                // What the field holds is selected: a value typed replaces it (a new row's
                // proposal as much as a row's value).
                if (auto *field = qobject_cast<QLineEdit *>(m_returnField))
                    FocusProposal(field);
                else
                    m_returnField->setFocus();
                return true;
            }
            const bool insert = m_insertText.isEmpty() ? key->key() == Qt::Key_Insert : key->text() == m_insertText;
            const bool remove = m_removeText.isEmpty() ? key->key() == Qt::Key_Delete : key->text() == m_removeText;
            if (insert && m_insert) {
                guarded(m_form, [this] { m_insert(); });
                return true;
            }
            if (remove && m_remove) {
                guarded(m_form, [this] { m_remove(); });
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_form && type == QEvent::Hide && !event->spontaneous())
        guarded(m_form, [this] { endCadInputOnClosing(); });
    if (watched == m_form) {
        if (type == QEvent::Close && !m_editBar.empty() && m_form->isVisible()) {
            if (!confirmEditBarOnClose()) {
                event->ignore();
                return true;
            }
        } else if (type == QEvent::Hide || type == QEvent::Show) {
            forgetEditBar();
        }
        if (type == QEvent::Show && m_alignedPanel) {
            if (auto *grid = qobject_cast<TStringGrid *>(m_grid))
                guarded(m_form, [this, grid] { AlignPanelToGridColumns(*grid, *m_alignedPanel); });
        } else if (type == QEvent::WindowActivate && m_newButton && m_enter && m_form->isVisible() && !m_newButton->isChecked()) {
            guarded(m_form, [this] { m_enter(); });
        }
        return QObject::eventFilter(watched, event);
    }
    // A list of the edit bar about to be chosen in (a key, a click, the wheel): until the user's
    // first choice, the item it shows is the program's.
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::Wheel)
        for (TEditBarField &f : m_editBar)
            if (f.field == watched && !f.edited)
                if (auto *combo = qobject_cast<QComboBox *>(watched))
                    f.shown = combo->currentText();
    if (type == QEvent::FocusIn && m_enter &&
        std::find(m_focusFields.begin(), m_focusFields.end(), watched) != m_focusFields.end())
        guarded(m_form, [this] { m_enter(); });
    if (isReturn(event))
        for (const auto &key : m_returnKeys)
            if (key.first == watched) {
                // A number field's refused entry stops here: its box, its old value back, and
                // nothing confirmed.
                if (!CheckRealEntry(key.first))
                    return true;
                // Refused with a word, what was typed stays unconfirmed: closing asks again.
                guarded(m_form, [&key] { key.second(); });
                return true;
            }
    return QObject::eventFilter(watched, event);
}

void TGridEditor::AcceptDrops(std::function<bool(const QMimeData *)> accepts, std::function<void(const QMimeData *)> drop)
{
    m_acceptsDrop = std::move(accepts);
    m_drop = std::move(drop);
    m_grid->viewport()->setAcceptDrops(true);
    m_grid->viewport()->installEventFilter(this);
    m_dropViewport = m_grid->viewport();
}

void TGridEditor::RedrawGroup(std::int32_t group, bool suspend, const std::function<void(kelvast::IComKelvast &cad)> &draw) const
{
    kelvast::IComKelvast *cad = Cad();
    if (!cad)
        return;
    if (suspend)
        m_check(cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    // A call that fails below stops the drawing, but the sheet must not stay frozen.
    auto resumeOnError = qScopeGuard([&] {
        if (suspend)
            cad->Aggiorna_foglio();
    });
    m_check(cad->Elimina_Gruppo_entita(group > 0 ? group : -1), "Elimina_Gruppo_entita");
    draw(*cad);
    resumeOnError.dismiss();
    if (suspend)
        m_check(cad->Aggiorna_foglio(), "Aggiorna_foglio");
}

std::int32_t TGridEditor::RedrawGroupAsBlock(std::int32_t group, bool eraseOnly, bool suspend, const QString &blockName, int layer) const
{
    std::int32_t head = 0;
    RedrawGroup(group, suspend, [&](kelvast::IComKelvast &cad) {
        if (eraseOnly)
            return;
        std::int32_t tail = 0;
        m_check(cad.Nuovo_Blocco(blockName, 0, layer, 0, &head), "Nuovo_Blocco");
        m_check(cad.Fine_Blocco(0, &tail), "Fine_Blocco");
    });
    return head > 0 ? head : 0;
}

void TGridEditor::StoreListingAndDrawing(const QString &projectFile, const QString &title, const QStringList &listing,
                                         const QString &dxf) const
{
    TDialogoTabulati archive(m_form);
    archive.SetProject(projectFile);
    archive.StoreDocument(title, listing);
    if (kelvast::IComKelvast *cad = Cad()) {
        m_check(cad->Salva_disegno(dxf), "Salva_disegno");
        m_check(cad->AggiungiInListaFilesDXF(dxf), "AggiungiInListaFilesDXF");
    }
}

std::int32_t TGridEditor::PickedGroup(const TCadPoint &at, const QString &blockName) const
{
    std::int32_t head = 0;
    if (kelvast::IComKelvast *cad = Cad())
        m_check(cad->seleziona_Gruppo_vicino(at.x, at.y, at.z, blockName, &head), "seleziona_Gruppo_vicino");
    return head;
}

bool TGridEditor::GridKeepsFocus() const
{
    m_grid->setFocus();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return m_form->focusWidget() == m_grid;
}

void TGridEditor::GuardClose(QCloseEvent *event, const std::function<bool()> &query, const std::function<void()> &close) const
{
    bool allowed = false;
    guarded(m_form, [&] { allowed = query(); });
    if (allowed && guarded(m_form, close))
        event->accept();
    else
        event->ignore();
}

void TGridEditor::GuardSaveClose(QCloseEvent *event, const std::function<bool()> &query, const std::function<TSaveAnswer()> &ask,
                                 const std::function<bool(TSaveAnswer)> &close) const
{
    auto answer = TSaveAnswer::Discard;
    bool closing = false;
    GuardClose(
        event,
        [&] {
            if (!query())
                return false;
            // No: the drawing shows the rows the file keeps, while the CAD link is still held.
            answer = AskOrGiveUp(ask);
            return answer != TSaveAnswer::Keep;
        },
        [&] { closing = close(answer); });
    if (!closing)
        event->ignore();
}

void TGridEditor::AcceptPointsBookDrops(std::function<void(const std::vector<int> &rows)> drop)
{
    AcceptDrops(
        [](const QMimeData *data) {
            TDraggedRows rows;
            return DecodePointsBookRows(data, rows);
        },
        [drop = std::move(drop)](const QMimeData *data) {
            TDraggedRows rows;
            if (DecodePointsBookRows(data, rows))
                drop(rows.rows);
        });
}

QMenu *TGridEditor::SetPopupMenu(const QString &menuName, const std::vector<TMenuItem> &items)
{
    auto *menu = new QMenu(m_form);
    menu->setObjectName(menuName);
    for (const TMenuItem &item : items) {
        QAction *a = menu->addAction(drawing::TranslateText(QString::fromUtf8(item.text)));
        if (item.name)
            a->setObjectName(QString::fromLatin1(item.name));
        platform::handlers::connectHandler(a, &QAction::triggered, m_form, item.run);
    }
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    platform::handlers::connectHandler(m_grid, &QWidget::customContextMenuRequested, m_form,
                                       [this, menu](const QPoint &at) { menu->popup(m_grid->viewport()->mapToGlobal(at)); });
    return menu;
}

void TGridEditor::OnCurrentRowChanged(std::function<void(int row)> changed)
{
    m_rowMirror = changed;
    // Bound to the selection model in force, once: a model reset binds again in place of the
    // old binding. The grid's own destruction resets its model too, and then there is no view.
    auto binding = std::make_shared<QMetaObject::Connection>();
    auto bind = [this, changed, binding] {
        auto *view = qobject_cast<QAbstractItemView *>(static_cast<QObject *>(m_grid));
        if (!view || !view->selectionModel())
            return;
        QObject::disconnect(*binding);
        *binding = platform::handlers::connectHandler(view->selectionModel(), &QItemSelectionModel::currentRowChanged, m_form,
                                                      [changed](const QModelIndex &current) { changed(current.isValid() ? current.row() + 1 : 0); });
    };
    bind();
    connect(m_grid->model(), &QAbstractItemModel::modelReset, this, bind);
}

// --- panel -----------------------------------------------------------------------------------

void TGridEditor::BindPanel(QLabel *rowLabel, std::vector<TPanelField> fields)
{
    m_rowLabel = rowLabel;
    m_panel = std::move(fields);
}

void TGridEditor::ShowRow(int row, int count, const std::function<QString(int column)> &cell) const
{
    forgetEditBar(); // the panel shows a row anew: nothing in it is the user's
    for (const TPanelField &f : m_panel) {
        const QString text = cell(f.column);
        if (auto *edit = qobject_cast<QLineEdit *>(f.field)) {
            edit->setText(text);
        } else if (auto *combo = qobject_cast<QComboBox *>(f.field)) {
            const int item = combo->findText(text);
            combo->setCurrentIndex(item < 0 ? 0 : item);
        }
    }
    ShowRowNumber(row, count);
}

void TGridEditor::ClearPanel() const
{
    for (const TPanelField &f : m_panel) {
        if (auto *real = qobject_cast<TRedit *>(f.field))
            real->Setvalore(0);
        else if (auto *realButton = qobject_cast<TRBTNedit *>(f.field))
            realButton->Setvalore(0);
        else if (auto *edit = qobject_cast<QLineEdit *>(f.field))
            edit->clear();
        else if (auto *combo = qobject_cast<QComboBox *>(f.field))
            combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
    if (m_rowLabel)
        m_rowLabel->clear();
}

QString TGridEditor::PanelText(int column) const
{
    for (const TPanelField &f : m_panel) {
        if (f.column != column)
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(f.field))
            return combo->currentText();
        if (auto *edit = qobject_cast<QLineEdit *>(f.field))
            return edit->text();
    }
    return QString();
}

double TGridEditor::PanelValue(int column) const
{
    for (const TPanelField &f : m_panel) {
        if (f.column != column)
            continue;
        if (auto *real = qobject_cast<TRedit *>(f.field))
            return real->Getvalore();
        if (auto *real = qobject_cast<TRBTNedit *>(f.field))
            return real->Getvalore();
    }
    return TextToFloat(PanelText(column));
}

void TGridEditor::ShowPoint(const TCadPoint &at, int columnX, int columnY, int columnZ) const
{
    const std::pair<int, double> values[] = {{columnX, at.x}, {columnY, at.y}, {columnZ, at.z}};
    for (const auto &[column, value] : values)
        for (const TPanelField &f : m_panel) {
            if (column < 0 || f.column != column)
                continue;
            if (auto *real = qobject_cast<TRedit *>(f.field))
                real->Setvalore(value);
            else if (auto *realButton = qobject_cast<TRBTNedit *>(f.field))
                realButton->Setvalore(value);
            else if (auto *edit = qobject_cast<QLineEdit *>(f.field))
                edit->setText(FloatToText3(value));
        }
}

void TGridEditor::ShowRowNumber(int row, int count) const
{
    if (m_rowLabel)
        m_rowLabel->setText(QString::number(row) + u'/' + QString::number(count));
}

// --- CAD link --------------------------------------------------------------------------------

void TGridEditor::BindCad(QLineEdit *receiver, TCadSource cad, TCheck check, std::function<void(int code)> onCode,
                          std::function<QString()> drawingFile)
{
    m_drawingFile = std::move(drawingFile);
    m_receiver = receiver;
    m_cad = std::move(cad);
    m_check = std::move(check);
    m_onCode = std::move(onCode);
    m_receiver->installEventFilter(this);
    // The window going away ends the CAD input it started (see endCadInputOnClosing).
    m_cadFormType = m_form->metaObject();
    m_form->installEventFilter(this);
}

kelvast::IComKelvast *TGridEditor::Cad() const
{
    return m_cad ? m_cad() : nullptr;
}

TCadPoint TGridEditor::ReadCursor() const
{
    TCadPoint p;
    if (kelvast::IComKelvast *cad = Cad()) {
        m_check(cad->get_XW(&p.x), "get_XW");
        m_check(cad->get_YW(&p.y), "get_YW");
        m_check(cad->get_ZW(&p.z), "get_ZW");
    }
    return p;
}

void TGridEditor::MoveCursor(const TCadPoint &at) const
{
    if (kelvast::IComKelvast *cad = Cad())
        m_check(cad->set_pos_Cursor_w(at.x, at.y, at.z), "set_pos_Cursor_w");
}

bool TGridEditor::anotherInputRuns() const
{
    QObject *owner = cadInputOwner().data();
    if (!owner || owner == this || owner != pointInputOf().data())
        return false;
    auto *editor = qobject_cast<TGridEditor *>(owner);
    return editor && editor->Form()->isVisible();
}

bool TGridEditor::ownInputRuns() const
{
    return m_inputKind != TInputKind::None && ownsCadInput(this) && pointInputOf().data() == this;
}

bool TGridEditor::isInputCode(int code) const
{
    return std::find(m_inputCodes.begin(), m_inputCodes.end(), code) != m_inputCodes.end();
}

void TGridEditor::DeclareInputCodes(std::initializer_list<int> codes) const
{
    for (int code : codes)
        if (!isInputCode(code))
            m_inputCodes.push_back(code);
}

void TGridEditor::NextPointCode(int code) const
{
    if (!ownInputRuns())
        return;
    DeclareInputCodes({code});
    m_inputCode = code;
    kelvast::IComKelvast *cad = Cad();
    if (cad && m_receiver->isEnabled())
        m_check(cad->set_handle_Mouse(platform::winmsg::handleOf(m_receiver), code), "set_handle_Mouse");
}

void TGridEditor::Listen(int code) const
{
    // The running input alone says what its points come with: a focus, a page or a button of the
    // window that listens again while it runs listens for the input's own code. With no input of
    // the editor's running, nothing listens for a code only an input's points come with.
    if (ownInputRuns())
        code = m_inputCode;
    else if (isInputCode(code))
        return;
    kelvast::IComKelvast *cad = Cad();
    // Another window's point input keeps the CAD window's points (the points book shown for a
    // vertex editor whose "Altro Vertice" waits): this window listens once that input ended.
    if (cad && m_receiver->isEnabled() && !anotherInputRuns())
        m_check(cad->set_handle_Mouse(platform::winmsg::handleOf(m_receiver), code), "set_handle_Mouse");
}

void TGridEditor::SwitchCad(bool on, bool focusGrid, int code) const
{
    kelvast::IComKelvast *cad = Cad();
    if (on) {
        m_receiver->setEnabled(true);
        if (focusGrid)
            m_grid->setFocus();
        Listen(code);
    } else {
        // A switch turned off while the editor's input runs ends that input as its window going
        // away does: its points would reach nobody, and the input would wait, its prompt shown,
        // until the switch came on again and a point meant for nothing went into a row.
        giveUpCadInput();
        if (cad && !anotherInputRuns())
            m_check(cad->set_handle_Mouse(0, 0), "set_handle_Mouse");
        m_receiver->setEnabled(false);
    }
    if (cad)
        m_check(cad->set_mostra_nascondi_cursore_w(on), "set_mostra_nascondi_cursore_w");
}

void TGridEditor::LetReceiverGo() const
{
    kelvast::IComKelvast *cad = Cad();
    if (cad && !anotherInputRuns())
        m_check(cad->set_handle_Mouse(0, 0), "set_handle_Mouse");
}

void TGridEditor::ReleaseCad() const
{
    kelvast::IComKelvast *cad = Cad();
    if (cad && !anotherInputRuns())
        m_check(cad->set_handle_Mouse(0, 0), "set_handle_Mouse");
    m_receiver->setEnabled(false);
    if (cad)
        m_check(cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

bool TGridEditor::StartNewRowsInput(int snap, int mouseShape, int points, int code, const QString &command,
                                    const QString &prompts) const
{
    return startPlainInput(TInputKind::NewRows, snap, mouseShape, points, code, command, prompts);
}

bool TGridEditor::StartCommandInput(int snap, int mouseShape, int points, int code, const QString &command,
                                    const QString &prompts) const
{
    return startPlainInput(TInputKind::Command, snap, mouseShape, points, code, command, prompts);
}

bool TGridEditor::startPlainInput(TInputKind kind, int snap, int mouseShape, int points, int code, const QString &command,
                                  const QString &prompts) const
{
    if (CadSwitchedOff())
        return false;
    // Another input takes the place of a row's own.
    if (m_life)
        m_life->EndRowInput();
    beginCadInput(kind, snap, mouseShape, points, code, command, prompts);
    return true;
}

void TGridEditor::beginCadInput(TInputKind kind, int snap, int mouseShape, int points, int code, const QString &command,
                                const QString &prompts) const
{
    if (kelvast::IComKelvast *cad = Cad()) {
        m_check(cad->Inizia_Input_Punti(platform::winmsg::handleOf(m_receiver), snap, mouseShape, points, code, command, prompts),
                "Inizia_Input_Punti");
        OwnCadInput();
        pointInputOf() = const_cast<TGridEditor *>(this);
    }
    m_inputKind = kind;
    m_inputCode = code;
    DeclareInputCodes({code});
}

bool TGridEditor::isInputPoint(int code) const
{
    return m_inputKind != TInputKind::None && code == m_inputCode && ownsCadInput(this) && pointInputOf().data() == this;
}

void TGridEditor::EndPointInput() const
{
    m_inputKind = TInputKind::None;
    if (m_life)
        m_life->EndRowInput();
    if (ownsCadInput(this))
        cadInputOwner() = nullptr;
    if (givingUpInputOf() == this)
        return; // given up already: nothing is entered for a window that went away
    if (kelvast::IComKelvast *cad = Cad())
        m_check(cad->Enter_Sequenza_Input(), "Enter_Sequenza_Input");
}

bool TGridEditor::StartRowInput(int snap, int mouseShape, int points, int code, const QString &command, const QString &prompts,
                                std::function<void()> ended)
{
    if (CadSwitchedOff())
        return false;
    // The input belongs to its row before the CAD window starts it: the events that run meanwhile
    // (the sweep of a new row given up by the double click's press, a redraw) move the row and
    // the input with it, never the input onto another row.
    if (m_life) {
        m_life->EndRowInput();
        m_life->StartRowInput(points, std::move(ended));
    }
    beginCadInput(TInputKind::Row, snap, mouseShape, points, code, command, prompts);
    return true;
}

int TGridEditor::RowInputPoint()
{
    return m_life ? m_life->RowInputPoint() : CurrentRow();
}

void TGridEditor::OwnCadInput() const
{
    // A command of the CAD window's own (an extraction): its codes are no points of an input.
    m_inputKind = TInputKind::None;
    cadInputOwner() = const_cast<TGridEditor *>(this);
    pointInputOf() = nullptr;
}

bool TGridEditor::OwnsCadInput() const
{
    return ownsCadInput(this);
}

void TGridEditor::endCadInputOnClosing() const
{
    // A form being destroyed (the program ending) is no longer of its own type: its CAD link
    // may be gone with its members, and the CAD window goes with the program.
    if (m_form->metaObject() != m_cadFormType)
        return;
    giveUpCadInput();
}

void TGridEditor::giveUpCadInput() const
{
    if (!ownsCadInput(this))
        return;
    cadInputOwner() = nullptr;
    m_inputKind = TInputKind::None;
    // Given up rather than entered: the points of a window that went away are nobody's, and
    // nothing more is sent to it. The CAD window's command line shows its prompt again.
    if (kelvast::IComKelvast *cad = Cad())
        m_check(cad->Esci_Sequenza_input(), "Esci_Sequenza_input");
    // The CAD window says nothing of an input given up: the editor is told here, as when the
    // CAD window ends it, so nothing of it (a "Nuovo" left down, a blank row, a pending flag)
    // waits for the window to be opened again.
    if (m_onCode) {
        const QScopedValueRollback<const QObject *> givingUp(givingUpInputOf(), this);
        m_onCode(cadInputDone);
    }
}

void TGridEditor::RedrawCad(bool zoom) const
{
    kelvast::IComKelvast *cad = Cad();
    if (!cad)
        return;
    if (zoom)
        m_check(cad->Zoom_ex(), "Zoom_ex");
    else
        m_check(cad->Ridisegna(), "Ridisegna");
}

void TGridEditor::ReopenDrawing(const QString &file) const
{
    if (kelvast::IComKelvast *cad = Cad())
        m_check(cad->Apri_disegno(file, QString()), "Apri_disegno");
}

bool TGridEditor::SelectPicked(int row, int count, const std::function<void(int row)> &select,
                               const std::function<TCadPoint(int row)> &drawnAt) const
{
    if (row < 1 || row > count)
        return false;
    if (m_life)
        m_life->Choose([&] { select(row); });
    else
        select(row);
    MoveCursor(drawnAt(row));
    return true;
}

// --- questions -------------------------------------------------------------------------------

std::pair<int, int> TGridEditor::SelectedRange(int current) const
{
    int top = current, bottom = current;
    if (const QItemSelectionModel *s = m_grid->selectionModel()) {
        const QModelIndexList rows = s->selectedIndexes();
        if (!rows.isEmpty()) {
            top = bottom = rows.first().row() + 1;
            for (const QModelIndex &i : rows) {
                top = std::min(top, i.row() + 1);
                bottom = std::max(bottom, i.row() + 1);
            }
        }
    }
    return {top, bottom};
}

bool TGridEditor::AskDeleteRows(const QString &question, int first, int last, bool asQuestion) const
{
    const QString q = question + u' ' + QString::number(first) + QStringLiteral(" ; ") + QString::number(last) +
                      QStringLiteral("?  ");
    if (dialogs::messageBox(m_form, q, QString(), asQuestion ? dialogs::Icon::Question : dialogs::Icon::Warning,
                            dialogs::Yes | dialogs::No) == dialogs::Yes)
        return true;
    // No keeps the rows. A new row whose input "Elimina" ended ("Nuovo" raised) is given up as
    // at any end of its input: swept, the row it was opened after current. Where "Nuovo" stays
    // down (or is no switch) the new row stays open.
    const QAbstractButton *newButton = m_newButton ? m_newButton : m_form->findChild<QAbstractButton *>(QStringLiteral("new_butt"));
    if (m_life && newButton && newButton->isCheckable() && !newButton->isChecked())
        m_life->Sweep();
    return false;
}

bool TGridEditor::DeleteSelectedRows(int current, int count, const QString &question,
                                     const std::function<void(int first, int last)> &remove, bool asQuestion,
                                     const std::function<bool(int first, int last)> &letGo) const
{
    if (current < 1 || current > count)
        return false;
    const auto [first, last] = SelectedRange(current);
    if (!AskDeleteRows(question, first, last, asQuestion) || (letGo && !letGo(first, last)))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    remove(first, last);
    // The edit bar shows the row now current, never the one deleted.
    if (m_life)
        m_life->Removed(first);
    return true;
}

TSaveAnswer AskToSave(QWidget *form, const QString &question, bool asQuestion)
{
    ++g_saveQuestions;
    switch (dialogs::askYesNoCancel(form, question, QString(), asQuestion ? dialogs::Icon::Question : dialogs::Icon::Warning)) {
    case dialogs::Yes: return TSaveAnswer::Save;
    case dialogs::No: return TSaveAnswer::Discard;
    default: return TSaveAnswer::Keep;
    }
}

bool SaveOnAnswer(TSaveAnswer answer, const std::function<bool()> &changed, const std::function<void()> &save)
{
    if (answer == TSaveAnswer::Keep)
        return false;
    if (answer == TSaveAnswer::Save && changed())
        // The failure told once, by the handlers' reporter. One save, whole or not at all: the
        // files it wrote before the one that failed are put back as they were.
        return guarded(QApplication::activeWindow(), [&save] { RunSaveAction(save); });
    return true;
}

void RunSaveAction(const std::function<void()> &save)
{
    platform::FileSet files;
    const platform::FileSetScope writing(files);
    save();
    files.commit();
}

TSaveAnswer TGridEditor::AskSaveChanges(bool asQuestion) const
{
    return AskToSave(m_form, drawing::TranslateText(QStringLiteral("Vuoi salvare le modifiche ?")), asQuestion);
}

bool LetParentGo(QWidget *form, const std::function<bool()> &confirm, const TParentSwitch &parent)
{
    bool kept = confirm && !confirm();
    if (!kept) {
        auto answer = TSaveAnswer::Discard;
        if (parent.changed())
            answer = parent.ask ? parent.ask() : AskToSave(form, drawing::TranslateText(QStringLiteral("Vuoi salvare le modifiche ?")));
        // Sì saves what the bar just confirmed too; a save that failed keeps the parent.
        kept = !SaveOnAnswer(answer, parent.changed, parent.save);
        if (!kept && answer == TSaveAnswer::Discard && parent.discard)
            parent.discard();
    }
    if (kept && parent.keep)
        parent.keep();
    return !kept;
}

bool TGridEditor::LetParentGo(const TParentSwitch &parent)
{
    TParentSwitch asking = parent;
    bool asked = false;
    asking.ask = [&] {
        asked = true;
        return parent.ask ? parent.ask() : AskSaveChanges();
    };
    asking.discard = [&] {
        if (parent.discard)
            parent.discard();
        if (asked && m_givenUp)
            m_givenUp();
    };
    if (!foundation::LetParentGo(
            m_form, [this] { return !m_form->isVisible() || confirmEditBarOnClose(); }, asking))
        return false;
    // The input ends with the parent it filled: no point of it goes into the other parent's
    // rows (the editor is told as when the CAD window ends it; a new row of it is swept).
    guarded(m_form, [this] { giveUpCadInput(); });
    return true;
}

void TGridEditor::KeepNewRowThrough(const std::function<void()> &redraw)
{
    const int row = m_life ? m_life->Current() : 0;
    // The row being entered: a new row, or the row of a row's own input.
    const auto entered = [this, row] { return m_life->IsNew(row) || (row >= 1 && m_life->InputRow() == row); };
    if (!m_life || !entered()) {
        redraw();
        return;
    }
    // What the bar shows of the row being entered, the user's typing as such.
    struct TShown {
        QWidget *field;
        QString text;
        int index;
        bool modified;
    };
    std::vector<TShown> shown;
    auto keep = [&shown](QWidget *field) {
        for (const TShown &s : shown)
            if (s.field == field)
                return;
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            shown.push_back({field, edit->text(), -1, edit->isModified()});
        else if (auto *combo = qobject_cast<QComboBox *>(field))
            shown.push_back({field, combo->currentText(), combo->currentIndex(), false});
    };
    for (const TEditBarField &f : m_editBar)
        keep(f.field);
    for (const TPanelField &f : m_panel)
        keep(f.field);
    const std::vector<TEditBarField> bar = m_editBar;
    const QString label = m_rowLabel ? m_rowLabel->text() : QString();
    redraw();
    if (!entered())
        return;
    m_life->Resume(row);
    for (const TShown &s : shown) {
        if (auto *edit = qobject_cast<QLineEdit *>(s.field)) {
            edit->setText(s.text);
            edit->setModified(s.modified);
        } else if (auto *combo = qobject_cast<QComboBox *>(s.field)) {
            combo->setCurrentIndex(s.index);
        }
    }
    for (std::size_t i = 0; i < bar.size() && i < m_editBar.size(); ++i)
        m_editBar[i] = bar[i];
    if (m_rowLabel)
        m_rowLabel->setText(label);
}

void TGridEditor::OnChangesGivenUp(std::function<void()> redrawFromFile)
{
    m_givenUp = std::move(redrawFromFile);
}

TSaveAnswer TGridEditor::AskOrGiveUp(const std::function<TSaveAnswer()> &ask) const
{
    const int before = g_saveQuestions;
    const TSaveAnswer answer = ask();
    if (answer == TSaveAnswer::Discard && g_saveQuestions != before && m_givenUp)
        m_givenUp();
    return answer;
}

// --- columns ---------------------------------------------------------------------------------

void FitGridColumns(QTableView *grid, const std::vector<int> &minimumWidths)
{
    const QAbstractItemModel *model = grid->model();
    QHeaderView *header = grid->horizontalHeader();
    if (!model || !header)
        return;
    const QFontMetrics cells(grid->font());
    const QFontMetrics headings(header->font());
    // The text's margins inside a cell, its grid line and a little air.
    const int margin = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 8;
    const int rows = model->rowCount();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        int width = c < static_cast<int>(minimumWidths.size()) ? minimumWidths[static_cast<std::size_t>(c)] : 0;
        const QString heading = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        width = std::max(width, headings.horizontalAdvance(drawing::TranslateText(heading)) + margin);
        // The longest texts by length; every one of them is measured, so a proportional font
        // cannot hide a wider text of the same length.
        qsizetype longest = 0;
        QStringList candidates;
        for (int r = 0; r < rows; ++r) {
            const QString text = model->data(model->index(r, c), Qt::DisplayRole).toString();
            if (text.size() > longest) {
                longest = text.size();
                candidates = {text};
            } else if (text.size() == longest && candidates.size() < 16) {
                candidates << text;
            }
        }
        for (const QString &text : candidates)
            width = std::max(width, cells.horizontalAdvance(text) + margin);
        if (header->sectionSize(c) != width)
            header->resizeSection(c, width);
    }
}

void KeepGridColumnsFitted(QTableView *grid, std::vector<int> minimumWidths)
{
    FitGridColumns(grid, minimumWidths);
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    // One fit per turn of the event loop, however many changes came in it.
    auto pending = std::make_shared<bool>(false);
    auto later = [grid, pending, widths = std::move(minimumWidths)] {
        if (*pending)
            return;
        *pending = true;
        QMetaObject::invokeMethod(
            grid,
            [grid, pending, widths] {
                *pending = false;
                FitGridColumns(grid, widths);
            },
            Qt::QueuedConnection);
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, later);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, grid, later);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, grid, later);
}

void TGridEditor::FitColumns(const std::vector<int> &minimumWidths) const
{
    FitGridColumns(m_grid, minimumWidths);
}

void TGridEditor::KeepColumnsFitted(std::vector<int> minimumWidths)
{
    m_minimumWidths = std::move(minimumWidths);
    FitColumns(m_minimumWidths);
    QAbstractItemModel *model = m_grid->model();
    if (!model)
        return;
    auto later = [this] {
        if (m_fitPending)
            return;
        m_fitPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fitPending = false;
                FitColumns(m_minimumWidths);
            },
            Qt::QueuedConnection);
    };
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    connect(model, &QAbstractItemModel::dataChanged, this, later);
    connect(model, &QAbstractItemModel::layoutChanged, this, later);
}

std::pair<int, int> TGridEditor::ColumnInPanel(int column, const QWidget *panel) const
{
    const QHeaderView *header = m_grid->horizontalHeader();
    const int x0 = m_grid->viewport()->mapTo(m_form, QPoint(0, 0)).x() - panel->mapTo(m_form, QPoint(0, 0)).x();
    return {x0 + header->sectionViewportPosition(column), header->sectionSize(column)};
}

void TGridEditor::AlignPanelFields(QWidget *panel, const std::vector<QWidget *> &fields) const
{
    for (int c = 0; c < static_cast<int>(fields.size()); ++c) {
        const auto [left, width] = ColumnInPanel(c, panel);
        fields[static_cast<std::size_t>(c)]->setGeometry(left, 2, width, panel->height() - 4);
    }
}

void TGridEditor::InsertOnce(QAbstractButton *newButton, const std::function<void()> &insert)
{
    if (newButton->isChecked())
        return;
    newButton->setChecked(true);
    insert();
}

void TGridEditor::FocusProposal(QLineEdit *field)
{
    field->setFocus();
    field->selectAll();
}

void TGridEditor::GoToRow(int row, int gridRow, const std::function<void(int)> &setRow, const std::function<void(int)> &changed)
{
    if (gridRow != row)
        setRow(row);
    else
        changed(row);
}

// --- a string grid over a list of the editor's own --------------------------------------------

void TGridEditor::ShowList(int rows, int columns, const std::function<QString(int column, int row)> &cell,
                           const std::vector<int> &minimumWidths)
{
    auto *grid = static_cast<TStringGrid *>(m_grid);
    const QSignalBlocker block(grid);
    const int current = grid->Row();
    grid->SetColCount(columns);
    grid->SetRowCount(rows + 1);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid->SetCells(c, r, cell(c, r));
    FitColumns(minimumWidths);
    if (current >= 1 && current <= rows)
        grid->SetRow(current);
}

void TGridEditor::BindList(TListBinding list)
{
    m_list = std::move(list);
    TRowStore store;
    store.count = [this] { return m_list.count(); };
    store.isNew = m_list.isNew;
    store.sweep = m_list.sweep;
    store.open = [this](int after) { return m_listInsert ? m_listInsert(after) : 0; };
    store.refresh = [this] { ShowList(); };
    store.show = [this](int row) { m_list.mirror(row); };
    store.showNone = [this] {
        ClearPanel();
        if (m_list.clear)
            m_list.clear();
    };
    BindRowLife(std::move(store));
}

void TGridEditor::ShowList()
{
    ShowList(m_list.count(), m_list.columns, m_list.cell, m_list.minimumWidths);
}

void TGridEditor::ShowListRow(int row)
{
    auto *grid = static_cast<TStringGrid *>(m_grid);
    for (int c = 0; c < m_list.columns; ++c)
        grid->SetCells(c, row, m_list.cell(c, row));
    FitColumns(m_list.minimumWidths);
}

void TGridEditor::SelectListRow(int row)
{
    SelectRow(row, m_list.mirror);
}

int TGridEditor::InsertListRow(const std::function<int(int after)> &insertAfter)
{
    m_listInsert = insertAfter;
    const auto forget = qScopeGuard([this] { m_listInsert = {}; });
    return m_life->Open();
}

bool TGridEditor::DeleteListRows(const QString &question, const std::function<void(int first, int last)> &remove,
                                 const std::function<bool(int first, int last)> &letGo)
{
    return DeleteSelectedRows(CurrentRow(), m_list.count(), question, remove, false, letGo);
}

void TGridEditor::SelectPickedGroup(const TCadPoint &at, const QString &blockName,
                                    const std::function<int(std::int32_t head)> &rowOfGroup, const TCadPoint &cursor)
{
    const std::int32_t head = PickedGroup(at, blockName);
    if (head <= 0)
        return;
    const int row = rowOfGroup(head);
    if (row >= 1 && row <= m_list.count())
        m_life->Choose([&] { SelectListRow(row); });
    MoveCursor(cursor);
}

void TGridEditor::SelectPickedGroup(const TCadPoint &at, const QStringList &blockNames,
                                    const std::function<int(std::int32_t head)> &rowOfGroup, const TCadPoint &cursor)
{
    for (const QString &block : blockNames) {
        const std::int32_t head = PickedGroup(at, block);
        const int row = head > 0 ? rowOfGroup(head) : 0;
        if (row >= 1 && row <= m_list.count()) {
            m_life->Choose([&] { SelectListRow(row); });
            MoveCursor(cursor);
            return;
        }
    }
}

void TGridEditor::StepListRows(QProgressBar *bar, const std::function<void(int row)> &each)
{
    const int n = m_list.count();
    SelectListRow(1);
    bar->setRange(0, n);
    bar->setValue(0);
    for (int r = 1; r <= n; ++r) {
        each(r);
        bar->setValue(r);
    }
}

void TGridEditor::RedrawListRows(QProgressBar *bar, bool zoom, const std::function<void(int row)> &each)
{
    platform::winmsg::letMessagesThrough();
    if (m_list.count() == 0)
        return;
    {
        m_redrawingList = true;
        auto drawn = qScopeGuard([this] { m_redrawingList = false; });
        StepListRows(bar, each);
    }
    RedrawCad(zoom);
}

void TGridEditor::PopUp(const QString &menuName, const QList<QAction *> &actions, QWidget *on, const QPoint &at) const
{
    QMenu menu(m_form);
    menu.setObjectName(menuName);
    menu.addActions(actions);
    menu.exec(on->mapToGlobal(at));
}

} // namespace foundation
