/*
 * Shows a rototranslation set's rows in an editable table and runs one of two fits on them. The
 * constructor copies the cells into the grid, and edits stay there until fit() writes them back
 * into the caller's set. The set is held by reference, so it must outlive the dialog. Leaving
 * without a fit keeps its cells as they were, while a failed fit has already overwritten them.
 */
#include "survey/forms/d_rotoTrasla.h"

#include "ui_d_rotoTrasla.h"

#include "foundation/widgets/GridEditor.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace survey {

TDialogoRotoTrasla::TDialogoRotoTrasla(TRotoTranslationSet &set, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::DialogoRotoTrasla>()), m_set(set)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoRotoTrasla::~TDialogoRotoTrasla() = default;

void TDialogoRotoTrasla::bindHandlers()
{
    using platform::handlers::connectHandler;
    connectHandler(ui->Butt_RotoTrasla, &QPushButton::clicked, this, [this] { fit(false); });
    connectHandler(ui->Butt_RotoTraslaDeforma, &QPushButton::clicked, this, [this] { fit(true); });
    connectHandler(ui->Butt_abbandona, &QPushButton::clicked, this, [this] { reject(); });
    connectHandler(ui->GrigliaPuntiROTOT, &QTableWidget::currentCellChanged, this, [this] { formatCoordinates(); });
    ui->GrigliaPuntiROTOT->installEventFilter(this);
}

void TDialogoRotoTrasla::FormCreate()
{
    auto *grid = ui->GrigliaPuntiROTOT;
    const QStringList &headers = TRotoTranslationSet::Headers();
    grid->setColumnCount(static_cast<int>(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 7);
    // Grid row r stands for set row r; readGrid relies on this to write the cells back.
    grid->setRowCount(static_cast<int>(m_set.Rows.size()));
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            grid->setItem(r, c, new QTableWidgetItem(m_set.Rows[static_cast<std::size_t>(r)].cells[c]));
    // Names and coordinates (a national-grid easting has seven digits) are never cut.
    foundation::KeepGridColumnsFitted(grid, {150, 120, 120, 120});
    drawing::TranslateForm(this);
}

bool TDialogoRotoTrasla::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->GrigliaPuntiROTOT) {
        if (event->type() == QEvent::KeyPress) {
            // Only digits, '-', '.' and control characters go into the cells.
            auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            // Empty text and control characters pass, so arrows, Backspace and Enter still work. A
            // '7' or '-' goes on to the grid; an 'a' or ',' beeps and is swallowed by returning
            // true.
            if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit() && text != QLatin1String("-")
                && text != QLatin1String(".")) {
                QApplication::beep();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            formatCoordinates();
        } else if (event->type() == QEvent::KeyRelease) {
            // Enter can end an edit without moving to another cell, so currentCellChanged alone
            // would miss it.
            const int k = static_cast<QKeyEvent *>(event)->key();
            if (k == Qt::Key_Tab || k == Qt::Key_Return || k == Qt::Key_Enter)
                formatCoordinates();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Passes columns 1 to 3 of every row through a number and back to text; column 0, the name, is
// left alone. The fit reads this text, so it sees a value only as precisely as FloatToText3 writes
// it.
void TDialogoRotoTrasla::formatCoordinates()
{
    auto *grid = ui->GrigliaPuntiROTOT;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 1; c < 4; ++c)
            if (QTableWidgetItem *item = grid->item(r, c))
                item->setText(foundation::FloatToText3(foundation::TextToFloat(item->text())));
}

void TDialogoRotoTrasla::readGrid()
{
    auto *grid = ui->GrigliaPuntiROTOT;
    for (int r = 0; r < grid->rowCount() && r < static_cast<int>(m_set.Rows.size()); ++r)
        for (int c = 0; c < 4; ++c)
            if (QTableWidgetItem *item = grid->item(r, c))
                m_set.Rows[static_cast<std::size_t>(r)].cells[c] = item->text();
}

// The order matters: Fit works on the set, so the grid is formatted and then read back first.
// Either outcome closes the dialog.
void TDialogoRotoTrasla::fit(bool withScale)
{
    formatCoordinates();
    readGrid();
    m_failed = !m_set.Fit(withScale);
    done(m_failed ? QDialog::Rejected : QDialog::Accepted);
}

TDialogClose RunRotoTranslationDialog(TRotoTranslationSet &set, QWidget *owner)
{
    TDialogoRotoTrasla dialog(set, owner);
    const int result = platform::dialogs::execDialog(dialog);
    if (result == QDialog::Accepted)
        return TDialogClose::Ok;
    // Rejected comes both from a failed fit and from leaving the dialog; the flag, set in fit()
    // before done(), tells them apart.
    return dialog.FitFailed() ? TDialogClose::Abort : TDialogClose::Cancel;
}

} // namespace survey
