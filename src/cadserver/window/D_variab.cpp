/*
 * Shows settings as text in a two-column grid and converts the cells back on request. The caller
 * fills rows with the Set functions, runs the dialog and reads each row with the Get function of
 * the same type. The row number is the only link between a setting and its cell, so both sides
 * must use the same one. A Get function that rejects a cell reports it through ShowRowError before
 * returning false.
 */
#include "cadserver/window/D_variab.h"

#include "ui_D_variab.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/dialogs.h"

#include <cmath>

namespace kelvast {

using drawing::TranslateText;

TDialogovariabili::TDialogovariabili(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::Dialogovariabili>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogovariabili::~TDialogovariabili() = default;

void TDialogovariabili::bindHandlers()
{
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TDialogovariabili::FormCreate()
{
    drawing::TranslateForm(this);
    foundation::TStringGrid *g = ui->GrigliaVariabili;
    g->SetColCount(2);
    // Row 0 holds the captions, which leaves rows 1 to 100 for settings.
    g->SetRowCount(101);
    g->SetCells(0, 0, TranslateText(QStringLiteral("Nome della variabile")));
    g->SetCells(1, 0, TranslateText(QStringLiteral("Valore della variabile")));
    g->setColumnWidth(0, 350);
    g->setColumnWidth(1, 350);
}

foundation::TStringGrid *TDialogovariabili::Grid() const
{
    return ui->GrigliaVariabili;
}

// The number put before the name is the one ShowRowError quotes, so the user can find the rejected
// row.
void TDialogovariabili::setNameCell(int row, const QString &name)
{
    ui->GrigliaVariabili->SetCells(0, row, QString::number(row) + QStringLiteral(": ") + name);
}

void TDialogovariabili::SetRealRow(const QString &name, int row, double value)
{
    setNameCell(row, name);
    ui->GrigliaVariabili->SetCells(1, row, foundation::FloatToTextN(15, value));
}

// The value comes first here but last in SetRealRow. Value and row are both integers, so swapping
// them still compiles.
void TDialogovariabili::SetIntegerRow(int32_t value, const QString &name, int row)
{
    setNameCell(row, name);
    ui->GrigliaVariabili->SetCells(1, row, QString::number(value));
}

// The name cell lists the two accepted answers. They go through the same translation as in
// GetBooleanRow, so the language must not change between filling and reading.
void TDialogovariabili::SetBooleanRow(bool flag, const QString &name, int row)
{
    setNameCell(row, name + QStringLiteral(" <") + TranslateText(QStringLiteral("Tipo")) + QStringLiteral(" Bool :") +
                         TranslateText(QStringLiteral("Si")) + QStringLiteral("/") +
                         TranslateText(QStringLiteral("No")) + QStringLiteral(">"));
    ui->GrigliaVariabili->SetCells(1, row, TranslateText(flag ? QStringLiteral("Si") : QStringLiteral("No")));
}

void TDialogovariabili::SetTextRow(const QString &name, int row, const QString &text)
{
    setNameCell(row, name);
    ui->GrigliaVariabili->SetCells(1, row, text);
}

QString TDialogovariabili::GetTextRow(int row) const
{
    return ui->GrigliaVariabili->Cells(1, row).trimmed();
}

bool TDialogovariabili::GetRealRow(double &value, int row, double minimum, double maximum)
{
    double v = 0;
    // Both limits are allowed: with 0 and 10, the text "10" passes and "10.5" is an error. The
    // isfinite test must stay, since a NaN compares false with both limits and would pass as in
    // range.
    if (!foundation::TryTextToFloat(ui->GrigliaVariabili->Cells(1, row).trimmed(), v) || !std::isfinite(v) ||
        v < minimum || v > maximum) {
        ShowRowError(1, row);
        return false;
    }
    value = v;
    return true;
}

// The row comes last here, but second in GetRealRow. Limits and row are all integers, so a wrong
// order compiles and reads another row.
bool TDialogovariabili::GetIntegerRow(int32_t &value, int32_t minimum, int32_t maximum, int row)
{
    int32_t v = 0;
    if (!foundation::TextToInt(ui->GrigliaVariabili->Cells(1, row).trimmed(), v) || v < minimum || v > maximum) {
        ShowRowError(1, row);
        return false;
    }
    value = v;
    return true;
}

bool TDialogovariabili::GetBooleanRow(bool &flag, int row)
{
    const QString cell = ui->GrigliaVariabili->Cells(1, row).trimmed();
    // Case and surrounding spaces do not matter, but the whole translated word is needed; an
    // abbreviation or an empty cell is an error.
    if (cell.compare(TranslateText(QStringLiteral("Si")), Qt::CaseInsensitive) == 0) {
        flag = true;
        return true;
    }
    if (cell.compare(TranslateText(QStringLiteral("No")), Qt::CaseInsensitive) == 0) {
        flag = false;
        return true;
    }
    ShowRowError(2, row);
    return false;
}

// Row 12 gives a text starting "Errore riga < 12>" in the untranslated wording, followed by the
// reason for the kind. Any other kind shows the row alone.
void TDialogovariabili::ShowRowError(int kind, int row)
{
    QString text = TranslateText(QStringLiteral("Errore riga")) + QStringLiteral(" < ") + QString::number(row) +
                   QStringLiteral(">  ");
    if (kind == 1)
        text += TranslateText(QStringLiteral("Tipo numerico ERRATO"));
    else if (kind == 2)
        text += TranslateText(QStringLiteral("Tipo boolean valori ammessi")) + QStringLiteral(" ") +
                TranslateText(QStringLiteral("Si")) + QStringLiteral("/") + TranslateText(QStringLiteral("No"));
    platform::dialogs::messageBox(this, text, windowTitle(), platform::dialogs::Icon::Warning,
                                  platform::dialogs::Abort);
}

} // namespace kelvast
