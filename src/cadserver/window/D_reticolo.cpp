/*
 * Edits the settings of a coordinate grid in a modal dialog. ShowGridDialog loads them into the
 * controls and stores them back only after acceptance, so a cancelled dialog leaves the caller's
 * settings untouched. The unit choice drives the labels and the print scale field through
 * UnitsChanged.
 */
#include "cadserver/window/D_reticolo.h"

#include "ui_D_reticolo.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"

#include <QRadioButton>
#include <algorithm>

namespace kelvast {

using drawing::TranslateText;

namespace {

int checkedItem(const QWidget *group)
{
    // Buttons must be numbered from 0 without gaps, as the first missing one ends the search with
    // -1.
    for (int i = 0;; ++i) {
        const auto *b = group->findChild<QRadioButton *>(group->objectName() + u'_' + QString::number(i));
        if (!b)
            return -1;
        if (b->isChecked())
            return i;
    }
}

void checkItem(QWidget *group, int index)
{
    if (auto *b = group->findChild<QRadioButton *>(group->objectName() + u'_' + QString::number(index)))
        b->setChecked(true);
}

} // namespace

TDialogo_Reticolo::TDialogo_Reticolo(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::Dialogo_Reticolo>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_Reticolo::~TDialogo_Reticolo() = default;

void TDialogo_Reticolo::bindHandlers()
{
    connect(ui->ButApplica, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->ButAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // One connection is enough for both units: toggled fires when this button is checked and again
    // when the other one takes the check from it.
    connect(ui->Tipo_unita_1, &QRadioButton::toggled, this, [this] { UnitsChanged(); });
}

void TDialogo_Reticolo::FormCreate()
{
    drawing::TranslateForm(this);
    UnitsChanged();
}

void TDialogo_Reticolo::UnitsChanged()
{
    const bool print = ui->Tipo_unita_1->isChecked();
    if (print) {
        ui->Label_passo->setText(TranslateText(QStringLiteral("Passo (cm.) : ")));
        ui->Label_crocicchio->setText(TranslateText(QStringLiteral("Dim. Simboli (cm.) :")));
        ui->Label_dimtesto->setText(TranslateText(QStringLiteral("Dimensioni testo (cm) :")));
    } else {
        ui->Label_passo->setText(TranslateText(QStringLiteral("Passo : ")));
        ui->Label_crocicchio->setText(TranslateText(QStringLiteral("Dim. Simboli :")));
        ui->Label_dimtesto->setText(TranslateText(QStringLiteral("Dimensioni testo :")));
        ui->edit_DenomStampa->Setvalore(100);
    }
    ui->Label_DenomStampa->setVisible(print);
    ui->edit_DenomStampa->setVisible(print);
}

void TDialogo_Reticolo::Load(const TViewGridSettings &settings)
{
    // The units digit is the grid type and the tens digit the axis names: 13 means type 3 with
    // names 1. Values out of range are limited, so 27 becomes type 4 with names 1, and a negative
    // kind becomes 0.
    const int kind = std::max(0, settings.kind);
    checkItem(ui->Tipo_reticolo, std::min(kind % 10, 4));
    checkItem(ui->Tipo_coordinate, std::min(kind / 10 % 10, 1));
    checkItem(ui->Tipo_unita, settings.unitKind == 1 ? 1 : 0);
    ui->edit_decimali->setValue(std::clamp(settings.digits, 0, 10));
    ui->edit_passo->Setvalore(settings.step);
    ui->edit_dimtesto->Setvalore(settings.textSize);
    ui->edit_crocicchio->Setvalore(settings.symbolSize);
    ui->edit_DenomStampa->Setvalore(settings.scaleDenominator);
    // Checking a unit button above may already have run UnitsChanged, which can put 100 in the
    // scale field; that is why the stored scale is set after the buttons. This last call covers a
    // button that was already checked and so sent no signal, and it puts 100 back for drawing
    // units.
    UnitsChanged();
}

void TDialogo_Reticolo::Store(TViewGridSettings &settings) const
{
    settings.kind = checkedItem(ui->Tipo_reticolo) + 10 * checkedItem(ui->Tipo_coordinate);
    settings.digits = ui->edit_decimali->value();
    settings.step = ui->edit_passo->Getvalore();
    settings.textSize = ui->edit_dimtesto->Getvalore();
    settings.symbolSize = ui->edit_crocicchio->Getvalore();
    settings.scaleDenominator = ui->edit_DenomStampa->Getvalore();
    settings.unitKind = checkedItem(ui->Tipo_unita);
}

bool ShowGridDialog(TViewGridSettings &settings, QWidget *owner)
{
    TDialogo_Reticolo dialog(owner);
    dialog.Load(settings);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    dialog.Store(settings);
    return true;
}

} // namespace kelvast
