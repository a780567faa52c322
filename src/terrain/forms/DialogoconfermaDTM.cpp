/*
 * Two modal questions put to the user around the terrain model, each wrapped in a free function
 * that builds the dialog, fills it, runs it and hands back plain values. AskDtmComparison shows a
 * project's heading lines and takes a view choice, but first turns away projects whose stored
 * version is too low. AskProfileFromDtm offers a list of axes with a step and a precision, and
 * checks both numbers before the dialog may close.
 */
#include "terrain/forms/DialogoconfermaDTM.h"

#include "ui_DialogoProfdaDTM.h"
#include "ui_DialogoconfermaDTM.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/U_TRedit.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/widgets/dialogs.h"

namespace terrain {

TDialogoconfermaDTM::TDialogoconfermaDTM(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoconfermaDTM>())
{
    ui->setupUi(this);
    foundation::PrepareForm(this);
    ui->Lista_viste->setCurrentIndex(0);
    connect(ui->Butt_applica, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Butt_annulla, &QPushButton::clicked, this, &QDialog::reject);
}

TDialogoconfermaDTM::~TDialogoconfermaDTM() = default;

void TDialogoconfermaDTM::ReadProject(const QString &projectBase)
{
    foundation::TBigIniFile ini(projectBase + QStringLiteral(".TOP"));
    const QString section = QStringLiteral("GENERALE");
    // A file without this key reads as version 0, which AskDtmComparison refuses like any other up
    // to 3.
    m_version = ini.ReadInteger(section, QStringLiteral("VER@"), 0);
    ui->Edit_Progetto1->setText(ini.ReadString(section, QStringLiteral("RIGA1@"), QString()));
    // k runs from 0 to 3 for RIGA2@ to RIGA5@; a missing key leaves the text the form already has,
    // whereas a missing RIGA1@ clears its field.
    QLineEdit *lines[] = {ui->Edit_Progetto2, ui->Edit_Progetto3, ui->Edit_Progetto4, ui->Edit_Progetto5};
    for (int k = 0; k < 4; ++k)
        lines[k]->setText(ini.ReadString(section, QStringLiteral("RIGA%1@").arg(k + 2), lines[k]->text()));
}

// The list position less one: the first entry, preselected by the constructor, gives -1 and the
// second gives 0.
int TDialogoconfermaDTM::DrawMode() const
{
    return ui->Lista_viste->currentIndex() - 1;
}

bool AskDtmComparison(QWidget *owner, const QString &projectBase, int &drawMode)
{
    TDialogoconfermaDTM dialog(owner);
    dialog.ReadProject(projectBase);
    if (dialog.Version() <= 3) {
        platform::dialogs::messageBox(owner,
                                      QStringLiteral("Progetto generato con una versione precedente del programma\r\n"
                                                     "L eventuale modello del terreno (DTM) deve essere\r\nricalcolato"),
                                      QString(), platform::dialogs::Icon::Warning, platform::dialogs::Ok);
        return false;
    }
    const bool ok = platform::dialogs::execDialog(dialog) == QDialog::Accepted;
    // Written on cancel too, so callers must go by the result; only the version refusal leaves
    // drawMode untouched.
    drawMode = dialog.DrawMode();
    return ok;
}

TDialogoProfdaDTM::TDialogoProfdaDTM(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoProfdaDTM>())
{
    ui->setupUi(this);
    foundation::PrepareForm(this);
    // accept is virtual, so this connection reaches the override below and its range checks.
    connect(ui->Butt_esegui, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Butt_chiudi, &QPushButton::clicked, this, &QDialog::reject);
}

TDialogoProfdaDTM::~TDialogoProfdaDTM() = default;

void TDialogoProfdaDTM::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The axes are added after construction, so the default row can only be chosen here; a row
    // already selected is kept.
    if (ui->ListaAssi->count() > 0 && ui->ListaAssi->currentRow() < 0)
        ui->ListaAssi->setCurrentRow(0);
}

void TDialogoProfdaDTM::accept()
{
    for (foundation::TRedit *field : {ui->edit_Passo, ui->Edit_precQuote}) {
        double v = 0;
        // Both limits are themselves accepted. The first bad field gets the focus and the dialog
        // stays open.
        if (!foundation::TryTextToFloat(field->text().trimmed(), v) || v < field->minVal() || v > field->maxVal()) {
            field->setFocus();
            field->selectAll();
            platform::dialogs::showError(this, QString::fromLatin1(foundation::kRangeErrorText));
            return;
        }
    }
    QDialog::accept();
}

int AskProfileFromDtm(QWidget *owner, const QStringList &axisNames, double &step, double &precision)
{
    TDialogoProfdaDTM dialog(owner);
    // The first name is the grid's heading.
    dialog.ui->ListaAssi->addItems(axisNames.mid(1));
    dialog.ui->edit_Passo->Setvalore(step);
    dialog.ui->Edit_precQuote->Setvalore(precision);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return -1;
    const int row = dialog.ui->ListaAssi->currentRow();
    if (row < 0 || dialog.ui->ListaAssi->count() == 0)
        return -1;
    step = dialog.ui->edit_Passo->Getvalore();
    precision = dialog.ui->Edit_precQuote->Getvalore();
    // Adding one makes up for the heading dropped above, so the result indexes axisNames directly:
    // row 0 returns 1. Cancelling or having no row returns -1 with step and precision unchanged.
    return row + 1;
}

} // namespace terrain
