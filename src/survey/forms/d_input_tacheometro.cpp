/*
 * Collects tacheometer sightings in a grid and writes them to a field book and a grid file.
 * SetFiles reloads the grid file of an earlier run; Grid copies the cells back out for
 * Butt_eseguiClick, which writes both files and closes the dialog. In between, two grid signals
 * cooperate: a changed cell updates the remembered station, K and height, and selecting an empty
 * cell in those columns fills it with the remembered value. The flag m_filling separates the
 * program's own writes from typing, so it must be set around every write to the grid.
 */
#include "survey/forms/d_input_tacheometro.h"

#include "ui_d_input_tacheometro.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace survey {

namespace {

QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// Only '-', '.', digits and the characters from 'A' to 'z' may be typed into the grid.
bool allowedKey(const QKeyEvent *e)
{
    const QString t = e->text();
    if (t.isEmpty() || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return true; // navigation and editing keys
    const char16_t c = t.at(0).unicode();
    if (c < 32 || c == 127)
        return true; // Enter, Backspace, Tab and the like
    // The last range also covers the signs between 'Z' and 'a', such as '_'. A space (32) or a
    // comma (44) is refused, so decimals need a point.
    return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || (c >= 65 && c <= 122);
}

// Typing goes to the cell's editor rather than to the table, and each edit creates a new editor.
// The delegate therefore installs the key filter on every editor it creates.
class FilteringDelegate : public QStyledItemDelegate
{
public:
    FilteringDelegate(QObject *filter, QObject *parent) : QStyledItemDelegate(parent), m_filter(filter) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            editor->installEventFilter(m_filter);
        return editor;
    }

private:
    // Not owned; it is the dialog, which outlives the grid's editors.
    QObject *m_filter;
};

} // namespace

Tdialogo_tacheo::Tdialogo_tacheo(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(std::make_unique<Ui::dialogo_tacheo>())
{
    ui->setupUi(this);
    FormCreate();
}

Tdialogo_tacheo::~Tdialogo_tacheo() = default;

void Tdialogo_tacheo::FormCreate()
{
    QTableWidget *g = ui->griglia_dati;
    g->setRowCount(TacheometerRows);
    g->setColumnCount(TacheometerColumns);
    const char *headers[] = {"STAZ.", "K", "H.stz", "NOME", "AZ.", "ZEN", "Ls", "Li", "Lm", "Desc."};
    QStringList labels;
    for (const char *h : headers)
        labels << tx(h);
    g->setHorizontalHeaderLabels(labels);
    g->horizontalHeader()->setDefaultSectionSize(50);
    // Dragging a header changes only the visual order. The cell indexes used in this class are
    // logical ones, so the stored data keeps its columns.
    g->horizontalHeader()->setSectionsMovable(true);
    g->verticalHeader()->setSectionsMovable(true);
    // The grid does not take ownership of a delegate, so the grid is given as its parent.
    g->setItemDelegate(new FilteringDelegate(this, g));
    // The grid needs the filter as well: the key that starts an edit arrives there before an
    // editor exists.
    g->installEventFilter(this);
    platform::handlers::connectHandler(g, &QTableWidget::cellChanged, this, [this](int r, int c) { griglia_datiSetEditText(r, c); });
    platform::handlers::connectHandler(g, &QTableWidget::currentCellChanged, this,
                                       [this](int r, int c, int, int) { griglia_datiSelectCell(r, c); });
    platform::handlers::connectHandler(ui->Butt_esegui, &QPushButton::clicked, this, [this] { Butt_eseguiClick(); });
    platform::handlers::connectHandler(ui->butt_annulla, &QPushButton::clicked, this, [this] { done(platform::dialogs::No); });
    platform::handlers::connectHandler(ui->butt_pulisci, &QPushButton::clicked, this, [this] { butt_pulisciClick(); });
    drawing::TranslateForm(this);
    // Readings and names are never cut, read from the file or typed.
    foundation::KeepGridColumnsFitted(g, std::vector<int>(TacheometerColumns, 50));
}

void Tdialogo_tacheo::SetFiles(const QString &fieldBook, const QString &gridFile)
{
    m_fieldBook = fieldBook;
    m_gridFile = gridFile;
    // A missing or unreadable grid file is no error; the grid simply starts empty.
    if (!QFileInfo::exists(gridFile))
        return;
    const auto lines = platform::readTextLines(gridFile);
    if (!lines)
        return;
    const TTacheometerGrid grid = TacheometerGridFromLines(*lines);
    // Keeps griglia_datiSetEditText from taking loaded cells for typed ones and changing the
    // remembered values.
    m_filling = true;
    for (int r = 0; r < TacheometerRows; ++r)
        for (int c = 0; c < TacheometerColumns; ++c)
            if (!grid[r][c].isEmpty())
                ui->griglia_dati->setItem(r, c, new QTableWidgetItem(grid[r][c]));
    m_filling = false;
}

TTacheometerGrid Tdialogo_tacheo::Grid() const
{
    TTacheometerGrid grid(TacheometerRows);
    for (int r = 0; r < TacheometerRows; ++r)
        for (int c = 0; c < TacheometerColumns; ++c)
            if (const QTableWidgetItem *item = ui->griglia_dati->item(r, c))
                grid[r][c] = item->text();
    return grid;
}

// Remembers the last station, K and height entered, for griglia_datiSelectCell to propose further
// down. Emptying such a cell is remembered too.
void Tdialogo_tacheo::griglia_datiSetEditText(int row, int col)
{
    if (m_filling || row < 0)
        return;
    const QString text = ui->griglia_dati->item(row, col) ? ui->griglia_dati->item(row, col)->text() : QString();
    if (col == tcStation)
        m_lastStation = text;
    else if (col == tcK)
        m_lastK = TacheometerNumber(text);
    else if (col == tcHeight)
        m_lastHeight = TacheometerNumber(text);
}

// Fills an empty cell as soon as it is selected; a cell with text is left alone. In a new dialog
// m_lastK is 100.0, so entering an empty K cell proposes 100 until another K is typed.
void Tdialogo_tacheo::griglia_datiSelectCell(int row, int col)
{
    QTableWidget *g = ui->griglia_dati;
    if (row < 0 || col < 0 || (g->item(row, col) && !g->item(row, col)->text().isEmpty()))
        return;
    // Writing a cell emits cellChanged; m_filling stops that from being remembered as typed input.
    auto set = [&](int c, const QString &text) {
        m_filling = true;
        if (QTableWidgetItem *item = g->item(row, c))
            item->setText(text);
        else
            g->setItem(row, c, new QTableWidgetItem(text));
        m_filling = false;
    };
    if (col == tcStation)
        set(tcStation, m_lastStation);
    else if (col == tcK)
        set(tcK, TacheometerText(m_lastK, 3));
    else if (col == tcHeight)
        set(tcHeight, TacheometerText(m_lastHeight, 3));
    else if (col == tcMiddle) {
        // FillMiddleReading works on a whole row, so the row is copied out first. All three
        // readings are then written back, since the upper and lower ones may change too.
        TTacheometerRow r;
        for (int c = 0; c < TacheometerColumns; ++c)
            r[c] = g->item(row, c) ? g->item(row, c)->text() : QString();
        FillMiddleReading(r);
        set(tcUpper, r[tcUpper]);
        set(tcLower, r[tcLower]);
        set(tcMiddle, r[tcMiddle]);
    }
}

// Receives the keys of the grid and of the cell editors. Esc clears the data only when the grid
// itself has the key; in an editor it passes on to its usual handling.
bool Tdialogo_tacheo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && watched == ui->griglia_dati) {
            butt_pulisciClick();
            return true;
        }
        if (!allowedKey(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Handles Esc from the widgets that the event filter does not watch, such as the buttons.
void Tdialogo_tacheo::keyPressEvent(QKeyEvent *event)
{
    // Esc clears the data; it does not close the dialog.
    if (event->key() == Qt::Key_Escape) {
        butt_pulisciClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Empties the cells but keeps the headers, the remembered values and the files on disk.
void Tdialogo_tacheo::butt_pulisciClick()
{
    m_filling = true;
    ui->griglia_dati->clearContents();
    m_filling = false;
}

void Tdialogo_tacheo::Butt_eseguiClick()
{
    const TTacheometerGrid grid = Grid();
    {
        foundation::TProgressWindow progress(this);
        progress->Advance(0, TacheometerRows, tx("ANALISI E MEMORIZZAZIONE DATI"));
        const QStringList book = TacheometerFieldBook(grid);
        QString error;
        // The field book is written first, and a failure there skips the grid file. After either
        // failure the message appears and the dialog stays open with its data.
        if (!platform::writeTextLines(m_fieldBook, book, &error) || !platform::writeTextLines(m_gridFile, TacheometerGridLines(grid), &error)) {
            platform::dialogs::showError(this, error);
            return;
        }
        for (const TTacheometerRow &row : grid)
            if (!row[tcStation].isEmpty())
                m_lastStation = row[tcStation].toUpper();
    }
    accept();
}

bool RunTacheometerInput(const QString &fieldBook, const QString &gridFile, QWidget *owner)
{
    Tdialogo_tacheo dialog(owner);
    dialog.SetFiles(fieldBook, gridFile);
    return platform::dialogs::execDialog(dialog) == QDialog::Accepted;
}

} // namespace survey
