/*
 * Runs the profile dialog from the preparation of an axis to the finished sheet. ResetForFile
 * binds the project file, the sections and the grade lines window, all borrowed and possibly null.
 * PrepareAxis then loads the chosen axis through them into m_data and fills the lists and number
 * fields. On the draw button, sheetInput gathers those controls and pointers to the loaded
 * profiles into one input, which is handed to m_drawSheet. Long steps report through TProgress and
 * showStatus, and closing restores the CAD settings.
 */
#include "alignment/forms/FormMODprofili.h"

#include "ui_FormMODprofili.h"

#include "alignment/core/AxisSections.h"
#include "alignment/forms/FormMODLIV.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <algorithm>

namespace alignment {

using drawing::TranslateText;
using platform::handlers::connectHandler;

namespace {

// The item is created with the list as its parent, which adds it at the end and gives the list
// ownership, so the row order is the order of the calls.
void addCheckItem(QListWidget &list, const QString &text, bool ticked)
{
    auto *item = new QListWidgetItem(text, &list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}
} // namespace

// The sheet's status texts, current layer and progress go to the dialog's label, layer label
// and progress bar, repainted at once.
class TFormMODprofili::TProgress : public IProfileSheetProgress
{
public:
    // Keeps only a reference, so it can be built before the controls are set up. The form owns
    // this object, so the reference stays valid.
    explicit TProgress(TFormMODprofili &form) : m_form(form) {}
    void Status(const QString &translatedText) override { m_form.showStatus(translatedText); }
    void CurrentLayer(const QString &layerName) override
    {
        m_form.ui->label_strato->setText(layerName);
        m_form.ui->label_strato->repaint();
    }
    void ProgressRange(int minimum, int maximum) override { m_form.ui->Avanzamento_punti->setRange(minimum, maximum); }
    void ProgressPosition(int position) override
    {
        m_form.ui->Avanzamento_punti->setValue(position);
        m_form.ui->Avanzamento_punti->repaint();
    }

private:
    TFormMODprofili &m_form;
};

TFormMODprofili::TFormMODprofili(QWidget *owner)
    : QWidget(owner), ui(std::make_unique<Ui::FormMODprofili>()), m_progress(std::make_unique<TProgress>(*this)),
      m_drawSheet(&DrawProfileSheet)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here because Ui::FormMODprofili and TProgress are incomplete types in the header, and
// unique_ptr needs the full types to delete them.
TFormMODprofili::~TFormMODprofili() = default;

void TFormMODprofili::check(int32_t status, const char *member) const
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

void TFormMODprofili::bindHandlers()
{
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectHandler(ui->BitBtn2, &QPushButton::clicked, this, [this] { close(); });
    connectHandler(ui->checQuotaMinima, &QCheckBox::clicked, this, [this] { checQuotaMinimaClick(); });
}

void TFormMODprofili::FormCreate()
{
    foundation::PrepareForm(this);
    // A fixed border with a minimise button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_cad = nullptr;
    m_sections = nullptr;
    m_gradeLines = nullptr;
    ResetForFile(QString(), nullptr, nullptr);
}

void TFormMODprofili::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// The lower panel stays disabled until PrepareAxis has run. The data is reset to the new file
// before ReadSettings, which fills the layer list from it.
void TFormMODprofili::ResetForFile(const QString &polFile, IAxisSections *sections, TFormMODLIV *gradeLines)
{
    ui->StileProfilo->setCurrentIndex(0);
    ui->pannello_basso->setEnabled(false);
    // setChecked does not emit clicked, so checQuotaMinimaClick does not run and the datum field
    // has to be disabled by hand.
    ui->checQuotaMinima->setChecked(true);
    ui->editQuotaMinima->setEnabled(false);
    ui->Avanzamento_punti->setRange(0, 10);
    ui->Avanzamento_punti->setValue(0);
    setStatus("ATTENDERE");
    ui->label_strato->clear();
    m_sections = sections;
    m_gradeLines = gradeLines;
    m_data.Reset(polFile);
    ReadSettings();
}

// Gives an empty name when the menu is missing or already destroyed, or when i is out of range.
// Longer names are cut to kSectionPointTextMax characters.
QString TFormMODprofili::LayerName(int i) const
{
    if (!m_layerMenu)
        return QString();
    const QList<QAction *> items = m_layerMenu->actions();
    return i >= 0 && i < items.size() ? items[i]->text().left(foundation::kSectionPointTextMax) : QString();
}

QStringList TFormMODprofili::layerNames() const
{
    QStringList names;
    if (m_layerMenu)
        for (int i = 0; i < m_layerMenu->actions().size(); ++i)
            names << LayerName(i);
    return names;
}

// Row r - 1 of the list stands for layer r - 1: with three layers, rows 0 to 2 take menu items 0
// to 2. sheetInput reads the ticks back by the same position, so the list must not be sorted or
// filtered.
void TFormMODprofili::ReadSettings()
{
    m_data.ReadSettings();
    ui->Lista_strati_attivi->clear();
    const TProfileSettings &s = m_data.Settings();
    for (int r = 1; r <= s.layerCount; ++r)
        addCheckItem(*ui->Lista_strati_attivi, LayerName(r - 1), s.layerDrawn[static_cast<std::size_t>(r - 1)]);
}

// Takes untranslated UTF-8 text; text that is already translated goes straight to showStatus.
void TFormMODprofili::setStatus(const char *text)
{
    showStatus(TranslateText(QString::fromUtf8(text)));
}

void TFormMODprofili::showStatus(const QString &translated)
{
    ui->AvvisoStato->setText(translated);
    ui->AvvisoStato->repaint();
    platform::winmsg::letMessagesThrough();
}

void TFormMODprofili::LoadSectionProfiles()
{
    const int n = m_data.LoadSectionProfiles(m_sections);
    // An axis with fewer than two sections shows 0 rather than a negative section number.
    const int lastFirst = std::max(0, n - 1);
    // The first section stops one short of the last, so that a stretch remains to draw. Five
    // sections give 1 to 4 here and 1 to 5 below, starting at 1 and 5. With none, min(1, 0) makes
    // both ranges 0 to 0 instead of putting the minimum above the maximum.
    ui->Edit1->setRange(std::min(1, lastFirst), lastFirst);
    ui->Edit1->setValue(1);
    ui->Edit2->setRange(std::min(1, n), n);
    ui->Edit2->setValue(n);
}

void TFormMODprofili::BuildDesignProfiles()
{
    m_data.BuildDesignProfiles(m_gradeLines ? &m_gradeLines->LayerProfiles() : nullptr);
}

// Terrain profiles start unticked, so they are passed on as not chosen until the user ticks them.
void TFormMODprofili::ListDtmProfiles()
{
    ui->Lista_Profili_DTM->clear();
    for (const QString &layer : m_data.DtmProfileLayers(layerNames()))
        addCheckItem(*ui->Lista_Profili_DTM, layer, false);
}

void TFormMODprofili::PrepareAxis(const TAxisRecord &axis)
{
    // Whatever happens, the user can still draw or leave.
    const auto enablePanel = qScopeGuard([this] { ui->pannello_basso->setEnabled(true); });
    // A failure at any step ends the preparation with a message, and the window stays open with
    // whatever was loaded so far.
    try {
        ClearProfileLists();
        ReadSettings();
        show();
        raise();
        platform::winmsg::letMessagesThrough();
        m_data.Axis() = axis;
        ui->StileProfilo->setCurrentIndex(0);
        // The cast relies on the combo entries being in the order of TProfileStyle; sheetInput
        // casts the index back the same way.
        ui->StileProfilo->setCurrentIndex(static_cast<int>(StyleForKind(axis.kind)));
        // The sections must be on the new axis before LoadSectionProfiles reads them.
        if (m_sections)
            m_sections->SetAxis(axis);
        // The grade lines window is reset with its own file and sections, then loaded with this
        // axis, before BuildDesignProfiles takes its layer profiles.
        if (m_gradeLines) {
            m_gradeLines->Rebind();
            m_gradeLines->LoadAxisData(axis);
        }
        LoadSectionProfiles();
        setStatus("PREPARAZIONE DATI");
        BuildDesignProfiles();
        setStatus("LETTURA STRATI DTM");
        ListDtmProfiles();
        setStatus("PRONTO A ESEGUIRE DISEGNO");
    } catch (...) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Si è verificato un errore nella fase di preparazione dati")));
    }
}

// The settings are copied, so the ticks change this drawing only and not m_data. The profiles,
// grade lines and progress are passed as pointers into live objects, so the input must be used
// before the axis is reloaded or the form destroyed.
TProfileSheetInput TFormMODprofili::sheetInput()
{
    TProfileSheetInput in;
    in.settings = m_data.Settings();
    // Both bounds are needed because the list and the layerDrawn array have separate sizes.
    for (int r = 0; r < ui->Lista_strati_attivi->count() && r < static_cast<int>(in.settings.layerDrawn.size()); ++r)
        in.settings.layerDrawn[static_cast<std::size_t>(r)] = ui->Lista_strati_attivi->item(r)->checkState() == Qt::Checked;
    in.axis = m_data.Axis();
    in.sectionProfiles = &m_data.SectionProfiles();
    in.designProfiles = &m_data.DesignProfiles();
    in.gradeLines = m_gradeLines ? &m_gradeLines->LayerProfiles() : nullptr;
    in.layerNames = layerNames();
    in.polFile = m_data.PolFile();
    // The whole section numbers, however many sections the axis has.
    in.firstSection = ui->Edit1->value();
    in.lastSection = ui->Edit2->value();
    in.style = static_cast<TProfileStyle>(ui->StileProfilo->currentIndex());
    in.automaticDatum = ui->checQuotaMinima->isChecked();
    // The typed datum is passed even when the automatic one is chosen; automaticDatum tells the
    // two cases apart.
    in.datum = ui->editQuotaMinima->Getvalore();
    for (int k = 0; k < ui->Lista_Profili_DTM->count(); ++k) {
        const QListWidgetItem *item = ui->Lista_Profili_DTM->item(k);
        in.terrainItems.push_back({item->text(), item->checkState() == Qt::Checked});
    }
    in.sections = m_sections;
    in.cad = m_cad;
    in.progress = m_progress.get();
    return in;
}

void TFormMODprofili::BitBtn1Click()
{
    // A project without layers has not even a ground profile: there is nothing to draw.
    if (m_data.LayerCount() == 0 || !m_cad) {
        close();
        return;
    }
    // The template the program ships: its layers and background are those of the new sheet.
    check(m_cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))), "Nuovo_disegno");
    // Only the road and network styles call the drawer. With any other index the new sheet keeps
    // just the template.
    const int style = ui->StileProfilo->currentIndex();
    if (style == static_cast<int>(TProfileStyle::Road) || style == static_cast<int>(TProfileStyle::Network)) {
        TProfileSheetInput input = sheetInput();
        // A sheet drawn from sections whose lines no longer match their sources says so first.
        if (m_sections)
            if (const QString stale = m_sections->DerivedSourcesText(); !stale.isEmpty())
                platform::dialogs::showWarning(this, stale);
        m_drawSheet(input);
    }
    check(m_cad->Zoom_ex(), "Zoom_ex");
    platform::winmsg::letMessagesThrough();
    close();
}

void TFormMODprofili::checQuotaMinimaClick()
{
    ui->editQuotaMinima->setEnabled(!ui->checQuotaMinima->isChecked());
}

void TFormMODprofili::FormClose()
{
    if (m_cad) {
        check(m_cad->set_handle_Mouse(0, 0), "set_handle_Mouse");
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
    }
}

// The draw and cancel buttons both end in close(), so the CAD settings are restored here for
// either.
void TFormMODprofili::closeEvent(QCloseEvent *event)
{
    platform::handlers::guarded(this, [this] { FormClose(); });
    event->accept();
}

} // namespace alignment
