/*
 * Edits numbered road templates of an archive, generates the cross-section each one gives and
 * draws it. The fields are the working copy: LoadTemplate() and putTemplate() fill them,
 * Template() reads them. GenerateSection() passes them with the mount context to m_generator,
 * takes the results back into members and calls DrawTemplate(). A mounting caller opens the
 * archive, leaves preview, sets the context with SetMountContext(), selects a template and
 * collects the outcome with TakeMountResult(). In preview a flat ground at level 100 stands in for
 * the survey.
 */
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "ui_FormArchivioSezioniTipo.h"

#include "alignment/core/RoadAttributes.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/QuantityBill.h"
#include "sections/core/SectionGenerator.h"
#include "sections/core/StructureDrawing.h"
#include "sections/forms/Dialogo_Pavimentazioni.h"
#include "sections/forms/SectionsCad.h"
#include "sections/forms/TemplateWindows.h"
#include "platform/widgets/handlers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>
#include <utility>

namespace sections {

using drawing::TranslateText;
using platform::handlers::connectHandler;

namespace {

constexpr int kBlocksColumnName = 1;
constexpr int kBlocksColumnOffset = 2;
constexpr const char *kBlockRows[kBlockRowCount] = {"MARCIAPIEDE SX",  "MARCIAPIEDE DX",  "SPARTITRAFFICO", "IMPALCATO PONTE",
                                                    "SOTTOSERVIZIO 1", "SOTTOSERVIZIO 2", "SOTTOSERVIZIO 3"};
// Grid rows count from 1 below the headings, so entry 3 of kBlockRows, IMPALCATO PONTE, is row 4.
constexpr int kDeckBlockRow = 4;

// Grid row (1..7) and column of a block key, from its place in the table: the seven rows come
// last, each as its name followed by its offset.
std::pair<int, int> blockCell(int keyIndex)
{
    // With seven rows the block keys are the last 14. The third of them has k = 2, which gives row
    // 2 and the name column; the fourth has k = 3, which gives row 2 and the offset column. The
    // order of kBlockRows must therefore match the table.
    const int first = kTemplateKeyCount - 2 * kBlockRowCount;
    const int k = keyIndex - first;
    return {k / 2 + 1, k % 2 == 0 ? kBlocksColumnName : kBlocksColumnOffset};
}

// The road attributes of the axis named, read from the axes file beside the archive; none
// without an axis name.
std::optional<alignment::TRoadAttributes> axisAttributes(const QString &archivePath, const QString &axisName)
{
    if (axisName.isEmpty() || archivePath.isEmpty())
        return std::nullopt;
    const QFileInfo info(archivePath);
    // Only the last suffix is replaced: "work/road.a.SXP" leads to "work/road.a.POL".
    const QString pol = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".POL");
    return alignment::LoadRoadAttributes(pol, axisName).values;
}

} // namespace

TFormArchivioSezioniTipo::TFormArchivioSezioniTipo(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::FormArchivioSezioniTipo>()), m_generator(std::make_unique<TSectionGenerator>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFormArchivioSezioniTipo::~TFormArchivioSezioniTipo() = default;

void TFormArchivioSezioniTipo::bindHandlers()
{
    BindTemplateControls(this, ui->SPin_sezioni, ui->butt_modifica, ui->ButtCopiaSezione, [this](int n) { SelectTemplate(n); },
                         [this] { butt_modificaClick(); }, [this] { ButtCopiaSezioneClick(); });
    connectHandler(ui->butt_carr_default, &QPushButton::clicked, this, [this] { butt_carr_defaultClick(); });
    connectHandler(ui->Butt_CatalogoPavimentazione, &QToolButton::clicked, this,
                   [this] { Butt_CatalogoPavimentazioneClick(); });
    connectHandler(ui->Paginesezionitipo, &QTabWidget::currentChanged, this, [this](int page) { PaginesezionitipoChange(page); });
    connectHandler(ui->ToolButton5, &QToolButton::clicked, this, [this] { showSymbolWindow(true); });
    connectHandler(ui->ToolButton6, &QToolButton::clicked, this, [this] { showSymbolWindow(false); });
    connectHandler(ui->ToolButton7, &QToolButton::clicked, this, [this] { ToolButton7Click(); });
    connectHandler(ui->ToolButton8, &QToolButton::clicked, this, [this] { ToolButton8Click(); });
    connectHandler(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectHandler(ui->ListaBlocchi, &QTableWidget::currentCellChanged, this,
                   [this](int, int col, int, int) { ListaBlocchiSelectCell(col); });
    // textChanged also fires when code sets a field, so the total follows putTemplate() and the
    // catalogue as well as typing. A field that is not part of the sum only makes the same total
    // be computed again.
    for (foundation::TRedit *e : {ui->edit_usura, ui->edit_binder, ui->edit_base, ui->edit_cementato, ui->edit_fondaz,
                                  ui->Edit_SovracTot, ui->edit_cassonettoSpart, ui->Edit_QuotaViadottoMin,
                                  ui->Edit_HsolettaViadotto, ui->Edit_QuotaGalleriaMin, ui->Edit_HSezioneGalleria,
                                  ui->edit_H_Gall_Rivest})
        connectHandler(e, &QLineEdit::textChanged, this, [this] { updatePavementTotal(); });
}

void TFormArchivioSezioniTipo::FormCreate()
{
    // The control of every key, looked up once: the template is read from the fields at every
    // generation.
    m_controls.assign(kTemplateKeyCount, nullptr);
    for (int i = 0; i < kTemplateKeyCount; ++i) {
        const TTemplateKey &k = TemplateKeys()[static_cast<std::size_t>(i)];
        // The other kinds keep a null entry: the axis list and the block cells are reached
        // directly, so control() must not be used for them.
        if (k.control == EControl::Edit || k.control == EControl::Check || k.control == EControl::Combo
            || k.control == EControl::Line)
            m_controls[static_cast<std::size_t>(i)] = findChild<QWidget *>(QString::fromLatin1(k.controlName));
    }
    // Return must not press "Carreggiata default :" (it would put the axis widths back).
    PrepareTemplateWindow(this, QStringLiteral("Sezione tipo standard"));

    foundation::TStringGrid *grid = ui->ListaBlocchi;
    grid->SetColCount(3);
    grid->SetRowCount(kBlockRowCount + 1);
    grid->SetCells(0, 0, QStringLiteral("POSIZIONE"));
    grid->SetCells(kBlocksColumnName, 0, QStringLiteral("NOME BLOCCO"));
    grid->SetCells(kBlocksColumnOffset, 0, QStringLiteral("OFFSET"));
    for (int row = 1; row <= kBlockRowCount; ++row) {
        grid->SetCells(0, row, QString::fromLatin1(kBlockRows[row - 1]));
        grid->SetCells(kBlocksColumnOffset, row, QStringLiteral("0.0"));
    }
    grid->setColumnWidth(0, 210);
    grid->setColumnWidth(kBlocksColumnName, 210);
    grid->setColumnWidth(kBlocksColumnOffset, 70);
    grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(grid->font()).height() + 7);
    // Typing is closed at first; ListaBlocchiSelectCell() opens it while the current cell is in
    // the offset column.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_priceItems.assign(kPriceItemCount, {});
    for (foundation::TlistSezione *list : {&m_generated, &m_preview, &m_ground}) {
        list->setAutoSort(true);
        list->setRejectDuplicates(true);
    }
    // A level ground line at elevation 100, 5000 wide and centred on the axis.
    // SetPreviewAxisLevel() chooses its levels above or below this 100, so the two have to be
    // changed together.
    for (const double offset : {-2500.0, 2500.0}) {
        foundation::TSectionPoint p;
        p.name = QStringLiteral("1");
        p.progressive = offset;
        p.elevation = 100.0;
        m_preview.AddItem(p);
    }
    ui->Edit_ricev->setEnabled(false);
    // A new template's fields start from the table, so that "kept" keys have a value before any
    // template was shown.
    TRoadTemplate start;
    start.ApplyNewDefaults(nullptr);
    putTemplate(start);
    // Comes last because it mounts m_preview, which has to hold its points by then.
    OpenArchive(QString(), true);
}

void TFormArchivioSezioniTipo::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        foundation::CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
}

void TFormArchivioSezioniTipo::OpenArchive(const QString &path, bool saveAllowed)
{
    m_path = path;
    m_saveAllowed = saveAllowed;
    // Opening goes back to preview; a mounting caller has to leave it again before it selects a
    // template.
    m_previewMode = true;
    m_hatchStep = 0.1;
    foundation::TSectionRecord own;
    own.Number = -1;
    own.Code = -1;
    // The axis level of 0.0 is provisional: in preview SelectTemplate() replaces it once a
    // template is loaded.
    SetMountContext(&m_preview, TSectionRoadData{}, own, 0.0);
    // Makes no template current, so that the same number in the new archive is loaded and not
    // taken for the one already shown.
    SelectTemplate(0);
}

void TFormArchivioSezioniTipo::SetMountContext(const foundation::TlistSezione *ground, const TSectionRoadData &road,
                                               const foundation::TSectionRecord &record, double projectAxisLevel)
{
    // A copy: the caller's lists may go before the next generation.
    if (ground != &m_ground) {
        // Not done when the caller passes m_ground itself, since clearing it would lose the very
        // points to be kept. A null ground leaves the list empty and m_hasGround false, and
        // GenerateSection() then passes null on.
        m_ground.ClearAll();
        if (ground)
            m_ground.Assign(ground);
    }
    m_hasGround = ground != nullptr;
    // A result generated for the previous context does not count for this one.
    m_generatedOk = false;
    m_road = road;
    m_record = record;
    m_projectAxisLevel = projectAxisLevel;
}

// Hands out the section last generated. Without a target it returns before road and walls are
// written, so the caller gets all three or none.
void TFormArchivioSezioniTipo::TakeMountResult(foundation::TlistSezione *target, TSectionRoadData &road,
                                               TSectionWallData &walls) const
{
    if (!target)
        return;
    road = m_road;
    walls = m_walls;
    target->ClearAll();
    // These lists count from 1. The points are renamed by their place on the way out: five points
    // become "1" to "5", whatever names the generator gave them.
    for (int i = 1; i <= m_generated.count(); ++i) {
        foundation::TSectionPoint p;
        m_generated.GetItem(i, p);
        p.name = QString::number(i);
        target->AddItem(p);
    }
}

QString TFormArchivioSezioniTipo::TakeMessages()
{
    // Empties the report as it returns it, so a second call gives an empty text until something
    // new is reported.
    return std::exchange(m_report, QString());
}

// Gathers what the drawing functions need from the fields and the last generation. The generated
// layer goes in as a pointer to m_generated, so a fitting must be used before that list changes
// and while the window exists.
TTemplateFitting TFormArchivioSezioniTipo::Fitting() const
{
    TTemplateFitting f;
    f.tpl = Template();
    f.road = m_road;
    f.projectAxisLevel = m_projectAxisLevel;
    f.generated = &m_generated;
    f.hatchStep = m_hatchStep;
    f.backfill = m_backfill;
    return f;
}

// Draws the section last generated. A preview replaces its own group and adds the outline and a
// ground line; a mounted section is replayed in mode 2 without either. The items are collected
// first and sent in one go, the outline at the start and the tunnel at the end.
void TFormArchivioSezioniTipo::DrawTemplate()
{
    if (!m_cad)
        return;
    const bool preview = m_previewMode;
    const int mode = preview ? 0 : 2;
    CadCheck(m_cad, m_cad->put_StringaComandi(QString()), QStringLiteral("put_StringaComandi"));
    std::vector<TDrawItem> items;
    int32_t group = 0;
    if (preview) {
        CadCheck(m_cad, m_cad->Elimina_Gruppo_entita(m_previewGroup > 0 ? static_cast<int32_t>(m_previewGroup) : -1),
                 QStringLiteral("Elimina_Gruppo_entita"));
        m_previewGroup = 0;
        CadCheck(m_cad, m_cad->Nuovo_Blocco(QStringLiteral("SEZIONETIPO_TOPOG"), 0, 12, 0, &group), QStringLiteral("Nuovo_Blocco"));
        foundation::TSectionPoint a, b;
        for (int i = 1; i < m_generated.count(); ++i) {
            m_generated.GetItem(i, a);
            m_generated.GetItem(i + 1, b);
            TDrawItem d;
            d.kind = TDrawKind::Line;
            d.x1 = a.progressive;
            d.y1 = a.elevation;
            d.x2 = b.progressive;
            d.y2 = b.elevation;
            d.layer = kTemplateLineLayer;
            items.push_back(d);
        }
        if (m_generated.count() > 0 && m_ground.count() > 0) {
            foundation::TSectionPoint first, last, ground;
            m_generated.GetItem(1, first);
            m_generated.GetItem(m_generated.count(), last);
            m_ground.GetItem(1, ground);
            TDrawItem d;
            d.kind = TDrawKind::Line;
            // The ground line reaches 3 units beyond the section on both sides, so a section from
            // -8 to 8 gets a line from -11 to 11. Its height is that of the first ground point
            // over the whole length.
            d.x1 = first.progressive - 3.0;
            d.x2 = last.progressive + 3.0;
            d.y1 = d.y2 = ground.elevation;
            d.layer = kTemplateLineLayer;
            items.push_back(d);
        }
    }
    const TTemplateFitting f = Fitting();
    const std::vector<std::vector<TDrawItem>> parts = {
        sections::DrawPlatform(f, preview), sections::DrawCutGutter(f),     sections::DrawEmbankmentGutter(f),
        sections::DrawCutWall(f),           sections::DrawGabions(f),       sections::DrawBackfill(f),
        sections::DrawEmbankmentWall(f),    sections::DrawBermGuardRail(f), sections::DrawServiceBlocks(f),
        sections::DrawViaduct(f)};
    for (const auto &part : parts)
        items.insert(items.end(), part.begin(), part.end());
    // A tunnel arch that cannot be drawn is shown where the preview is looked at, else reported.
    QString problem;
    const std::vector<TDrawItem> tunnel = sections::DrawTunnel(f, &problem);
    items.insert(items.end(), tunnel.begin(), tunnel.end());
    if (!problem.isEmpty()) {
        if (preview && isVisible())
            platform::dialogs::showError(this, problem);
        else
            m_report += problem + QStringLiteral("\r\n");
    }
    ReplayItems(m_cad, items, mode);
    if (preview) {
        int32_t closed = 0;
        CadCheck(m_cad, m_cad->Fine_Blocco(0, &closed), QStringLiteral("Fine_Blocco"));
        // Without a positive number m_previewGroup stays 0, and the next preview passes -1
        // instead.
        if (group > 0)
            m_previewGroup = group;
        CadCheck(m_cad, m_cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
    }
}

void TFormArchivioSezioniTipo::DrawMedian(int mode)
{
    // Fitting() takes the road data and the layer of the last generation, so a section has to be
    // generated first.
    if (m_cad)
        ReplayItems(m_cad, sections::DrawMedian(Fitting()), mode);
}

void TFormArchivioSezioniTipo::DrawServiceBlocks(int mode)
{
    if (m_cad)
        ReplayItems(m_cad, sections::DrawServiceBlocks(Fitting()), mode);
}

void TFormArchivioSezioniTipo::SetAxisList(const QStringList *names)
{
    ui->ListaAssi->clear();
    if (!names || names->size() < 2)
        return;
    // The first entry of names is not an axis to choose: with three entries the second and third
    // are shown. A null list or fewer than two entries leaves the box empty.
    ui->ListaAssi->addItems(names->mid(1));
    ui->ListaAssi->setCurrentIndex(0);
}

void TFormArchivioSezioniTipo::SelectAxisByName(const QString &name)
{
    const int i = ui->ListaAssi->findText(name, Qt::MatchExactly);
    // A name that is not in the list changes nothing, and the axis chosen before stays selected.
    if (i >= 0)
        ui->ListaAssi->setCurrentIndex(i);
}

// Switches in a fixed order: ask about changes, save the template left, load the new one, set the
// preview level, generate. A return before the load leaves the old template current with its
// fields untouched.
void TFormArchivioSezioniTipo::SelectTemplate(int number)
{
    if (number <= 0) {
        m_current = number;
        return;
    }
    // The template left with values changed since it was loaded or saved: the save question
    // first (see LetTemplateGo); an unchanged one writes nothing.
    bool answered = false;
    if (m_current > 0 && number != m_current && m_saveAllowed && !m_path.isEmpty() && isVisible()) {
        const ETemplateLeft left = LetTemplateGo(
            this, [this] { return templateChanged(); },
            [this] {
                const TRoadTemplate shown = Template();
                WriteTemplateArchiveOrRaise(nullptr, m_path, [&shown, this](foundation::TBigIniFile &ini) { shown.Write(ini, m_current); });
                // Without this the template just written would still count as changed.
                markTemplateStored();
            },
            [this] { SetNumberField(m_current); });
        if (left == ETemplateLeft::Kept)
            return;
        // Once the question is settled, the automatic save below must not run, whatever the choice
        // was.
        answered = left == ETemplateLeft::Answered;
    }
    // One store for the template left and the one shown next: the archive is read once per
    // switch.
    // Mounting the template shown on one section after another reads and writes nothing.
    std::unique_ptr<foundation::TBigIniFile> store;
    // With template 4 current, 4 chosen again and saving not allowed, no store is opened; choosing
    // 5 opens one.
    const bool writes = m_current > 0 && m_saveAllowed && !answered;
    if (!m_path.isEmpty() && (writes || number != m_current))
        store = std::make_unique<foundation::TBigIniFile>(m_path);
    // Declared after store and so destroyed first, which keeps m_store from pointing to a store
    // that no longer exists.
    const QScopedValueRollback<foundation::TBigIniFile *> shared(m_store, store.get());
    if (m_current > 0 && !answered && !SaveTemplateIfChanged()) {
        // The template on screen could not be written: it stays, with what the user typed.
        SetNumberField(m_current);
        return;
    }
    if (m_previewMode && m_saveAllowed) {
        // Still works on the template being left. Because this is preview, it sets the level and
        // generates but does not reach accept().
        butt_modificaClick();
        if (m_cad)
            foundation::CadCheck(m_cad, m_cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))),
                                 QStringLiteral("Nuovo_disegno"));
    }
    // The preview level is worked out from the fields, so the load has to come first, and the
    // generation needs both.
    LoadTemplate(number);
    if (m_previewMode)
        SetPreviewAxisLevel();
    GenerateSection();
    setNumberLabel(number);
}

void TFormArchivioSezioniTipo::SetNumberField(int number)
{
    // Used when a switch is refused: without the blocker, putting the old number back would start
    // another switch.
    const QSignalBlocker quiet(ui->SPin_sezioni);
    ui->SPin_sezioni->setValue(number);
}

void TFormArchivioSezioniTipo::setNumberLabel(int number)
{
    ui->LabelSezione->setText(TranslateText(QStringLiteral("Sezione")) + QStringLiteral(" ") + QString::number(number)
                              + QStringLiteral(": "));
}

// Spreads the values over the window according to the control named for each key. The casts rely
// on the table and the form agreeing: an Edit key needs a TRedit, a Combo key a QComboBox.
// Template() does the reverse and has to treat the same kinds.
void TFormArchivioSezioniTipo::putTemplate(const TRoadTemplate &t)
{
    const auto &keys = TemplateKeys();
    for (int i = 0; i < kTemplateKeyCount; ++i) {
        const TTemplateKey &k = keys[static_cast<std::size_t>(i)];
        switch (k.control) {
        case EControl::None:
            // Keys without a control have no field. ASINO@ is kept in m_crowned, and the others
            // are not kept at all, since Template() gives them 1.0.
            if (QLatin1String(k.key) == QLatin1String("ASINO@"))
                m_crowned = t.Value(i) != 0.0;
            break;
        case EControl::Edit:
            static_cast<foundation::TRedit *>(control(i))->Setvalore(t.Value(i));
            break;
        case EControl::Check:
            static_cast<QCheckBox *>(control(i))->setChecked(t.Value(i) != 0.0);
            break;
        case EControl::Combo:
            static_cast<QComboBox *>(control(i))->setCurrentIndex(static_cast<int>(t.Value(i)));
            break;
        case EControl::Line:
            static_cast<QLineEdit *>(control(i))->setText(t.Text(i));
            break;
        case EControl::AxisList:
            SelectAxisByName(t.Text(i));
            break;
        case EControl::BlockCell: {
            const auto [row, col] = blockCell(i);
            ui->ListaBlocchi->SetCells(col, row, t.Text(i));
            break;
        }
        }
    }
    // Called directly as well, for the case where no field changed its text and so no signal came.
    updatePavementTotal();
}

TRoadTemplate TFormArchivioSezioniTipo::Template() const
{
    TRoadTemplate t;
    const auto &keys = TemplateKeys();
    for (int i = 0; i < kTemplateKeyCount; ++i) {
        const TTemplateKey &k = keys[static_cast<std::size_t>(i)];
        switch (k.control) {
        case EControl::None:
            if (QLatin1String(k.key) == QLatin1String("ASINO@"))
                t.SetValue(i, m_crowned ? 1.0 : 0.0);
            else
                t.SetValue(i, 1.0); // the template exists once written
            break;
        case EControl::Edit: {
            // What the field shows: a value its range refuses (typed, not yet checked by the
            // field) is written as the nearest the range allows.
            auto *e = static_cast<foundation::TRedit *>(control(i));
            bool ok = false;
            double v = ParseTemplateNumber(e->text(), &ok);
            // For a range of 0.5 to 10, the text "12" gives 10, and a text that is no number gives
            // 0.5.
            if (!ok)
                v = k.minVal;
            t.SetValue(i, std::clamp(v, k.minVal, k.maxVal));
            break;
        }
        case EControl::Check:
            t.SetValue(i, static_cast<QCheckBox *>(control(i))->isChecked() ? 1.0 : 0.0);
            break;
        case EControl::Combo:
            // A combo without a selection reports -1, which is stored as 0.
            t.SetValue(i, std::max(0, static_cast<QComboBox *>(control(i))->currentIndex()));
            break;
        case EControl::Line:
            t.SetText(i, static_cast<QLineEdit *>(control(i))->text());
            break;
        case EControl::AxisList:
            // Without a selection the text is empty, and axisAttributes() then returns nothing.
            t.SetText(i, ui->ListaAssi->currentIndex() >= 0 ? ui->ListaAssi->currentText() : QString());
            break;
        case EControl::BlockCell: {
            const auto [row, col] = blockCell(i);
            t.SetText(i, ui->ListaBlocchi->Cells(col, row));
            break;
        }
        }
    }
    return t;
}

// Brings a template into the fields and makes it current. The current number is not read again, so
// typed values survive a second selection of the same number, as happens when one template is
// mounted on many sections.
void TFormArchivioSezioniTipo::LoadTemplate(int number)
{
    if (number <= 0 || number == m_current)
        return;
    const bool exists = ReadTemplateArchive(m_store, m_path, [&](foundation::TBigIniFile &ini) {
        if (!TRoadTemplate::Exists(ini, number))
            return false;
        // The template's own axis first: its attributes stand in for values out of range.
        SelectAxisByName(ini.ReadString(TemplateSection(number), QStringLiteral("ASSEDEFAULT"), QString()));
        const auto axis = axisAttributes(m_path, Template().Text("ASSEDEFAULT"));
        // The attributes are passed only when they could be looked up; otherwise Read() gets a
        // null pointer.
        putTemplate(TRoadTemplate::Read(ini, number, axis ? &*axis : nullptr));
        return true;
    });
    if (!exists) {
        LoadAxisDefaults();
        if (m_saveAllowed)
            TellNewTemplate(this);
    }
    m_priceItems = Template().PriceItems();
    m_current = number;
    // Taken from the fields after the load, so that a value brought into range on the way does not
    // count as a change made by the user.
    markTemplateStored();
    // False for a template that is not in the archive: SaveTemplateIfChanged() then saves it even
    // when its defaults were left as they are.
    m_storedOnFile = exists;
}

// Writes without asking whether anything changed; SaveTemplateIfChanged() adds that test. True
// also covers the cases with nothing to write: no valid number, saving not allowed, or no path.
bool TFormArchivioSezioniTipo::SaveTemplate(int number)
{
    if (number <= 0 || !m_saveAllowed || m_path.isEmpty())
        return true;
    const bool written =
        WriteTemplateArchive(this, m_store, m_path, [this, number](foundation::TBigIniFile &ini) { Template().Write(ini, number); });
    // After a failed write the marks stay as they were, so the template still counts as changed
    // and the next attempt writes it.
    if (written && number == m_current) {
        markTemplateStored();
        m_storedOnFile = true;
    }
    return written;
}

bool TFormArchivioSezioniTipo::SaveTemplateIfChanged()
{
    // The template as the archive holds it writes nothing: its file, and what names an axis in
    // it, stay as they are.
    if (m_storedOnFile && !templateChanged())
        return true;
    return SaveTemplate(m_current);
}

namespace {

// What a template writes, key by key.
QStringList storedTexts(const TRoadTemplate &t)
{
    // Comparing what would be written, and not the numbers, means that a difference lost in the
    // written text does not raise the save question.
    QStringList texts;
    for (int i = 0; i < kTemplateKeyCount; ++i)
        texts << t.StoredText(i);
    return texts;
}

} // namespace

void TFormArchivioSezioniTipo::markTemplateStored()
{
    m_storedTexts = storedTexts(Template());
}

bool TFormArchivioSezioniTipo::templateChanged() const
{
    return storedTexts(Template()) != m_storedTexts;
}

void TFormArchivioSezioniTipo::LoadAxisDefaults()
{
    // Starts from the fields as they stand, so a key that ApplyNewDefaults() leaves alone keeps
    // the value of the template shown before. The chosen axis is among the fields and decides
    // which attributes are used.
    TRoadTemplate t = Template();
    const auto axis = axisAttributes(m_path, t.Text("ASSEDEFAULT"));
    t.ApplyNewDefaults(axis ? &*axis : nullptr);
    putTemplate(t);
}

// LoadTemplate() puts the source into the fields and makes it current; setting m_current then
// turns those values into the target's. If the source is already current nothing is loaded, and
// the values on screen, typed ones included, are what gets copied.
void TFormArchivioSezioniTipo::CopyTemplate(int source, int target)
{
    LoadTemplate(source);
    m_current = target;
    // SaveTemplateIfChanged() would not do here: after the load the fields match the marks of the
    // source, so it could take the copy for unchanged and write nothing.
    SaveTemplate(target);
    m_priceItems = Template().PriceItems();
    if (m_previewMode) {
        SetPreviewAxisLevel();
        GenerateSection();
    }
}

void TFormArchivioSezioniTipo::SetPreviewContext()
{
    if (!m_previewMode)
        return;
    TSectionRoadData road;
    road.Exists = true;
    // Crowned gives both sides -0.025; otherwise the left side gets 0.025 against -0.025 on the
    // right.
    road.LeftCrossfall = m_crowned ? -0.025 : 0.025;
    road.RightCrossfall = -0.025;
    road.LeftVerge = true;
    road.RightVerge = true;
    // The record and the axis level are passed back as they are, so only the ground and the road
    // data change. The call also marks the last result as no longer valid.
    SetMountContext(&m_preview, road, m_record, m_projectAxisLevel);
}

// Chooses the height of the axis over the preview ground so that the section fits the page being
// looked at. It reads the fields, so it belongs after a load and before GenerateSection(), which
// may set the level anew.
void TFormArchivioSezioniTipo::SetPreviewAxisLevel()
{
    QWidget *page = ui->Paginesezionitipo->currentWidget();
    const TRoadTemplate t = Template();
    // Measured against the ground at 100: a QUOTAGALLERIAMINIMA of 12 puts the axis at 94, half
    // that depth below it. The viaduct page uses a height far above the ground, the tunnel page
    // one 100 below it. On the other pages a QUOTAVIADOTTOMINIMA of 8 gives 104.
    if (page == ui->PaginaTrincea)
        m_projectAxisLevel = 100.0 - t.Value("QUOTAGALLERIAMINIMA") / 2.0;
    else if (page == ui->PaginaViadotto)
        m_projectAxisLevel = 100000000.0;
    else if (page == ui->PaginaGalleria)
        m_projectAxisLevel = 0.0;
    else
        m_projectAxisLevel = 100.0 + t.Value("QUOTAVIADOTTOMINIMA") / 2.0;
}

void TFormArchivioSezioniTipo::GenerateSection()
{
    // The generator works on the template as the fields hold it now and on a copy of the mount
    // context; its results come back into the window, which draws them.
    TSectionGenerator &g = *m_generator;
    g.tpl = Template();
    g.templateNumber = m_current;
    g.previewMode = m_previewMode;
    g.hatchStep = m_hatchStep;
    // A null ground is passed when none was mounted, not an empty list.
    g.SetMountContext(m_hasGround ? &m_ground : nullptr, m_road, m_projectAxisLevel);
    const bool ok = g.GenerateSection();
    m_generatedOk = ok;
    // Replaces the report of the last run, so this has to come before DrawTemplate(), which may
    // append to it.
    m_report = g.GenerationReport();
    // The results are taken over even when the generation failed; only the drawing depends on ok.
    m_generated.Assign(&g.GeneratedLayer());
    // The road data goes in and comes back, and this version is the one that TakeMountResult(),
    // Fitting() and the next generation use.
    m_road = g.road;
    m_walls = g.WallData();
    m_backfill = g.backfill;
    // In preview the sides set the level that shows the template best.
    m_projectAxisLevel = g.projectAxisLevel;
    // Copied only when the generator used its own preview ground, so that the ground line in
    // DrawTemplate() matches the section. The ground a caller mounted is not overwritten.
    if (m_previewMode && m_hasGround && g.GroundLayer() == &g.PreviewGround())
        m_ground.Assign(&g.PreviewGround());
    if (ok)
        DrawTemplate();
}

// Turns the fields, the fitting and the road data of the last generation into one set of inputs
// for the free function of the same name. In the pairs the left side comes first. Call it after
// GenerateSection(), which sets the section kind, the wall flags and the excavation areas in
// m_road.
void TFormArchivioSezioniTipo::QuantityFormulas(TQuantityItems &items, double leftEdge, double rightEdge) const
{
    const TRoadTemplate t = Template();
    const TTemplateFitting f = Fitting();
    TQuantityInputs in;
    const TQuantityItems codes = t.PriceItems();
    // Entry 0 is left out, and the shorter of the two lists ends the loop, so codes without a
    // counterpart keep their initial value.
    for (std::size_t i = 1; i < in.codes.size() && i < codes.size(); ++i)
        in.codes[i] = codes[i].code;
    in.halfWidth = {f.LeftPlatformEdge(), f.RightPlatformEdge()};
    in.sidewalk = {t.Value("MARCIAPIEDESX@"), t.Value("MARCIAPIEDEDX@")};
    in.median = t.Value("SPARTITRAFFICO@");
    in.sidewalkGutter = t.Value("MARC_CUNETTA_B");
    in.gutter = {t.Flag("MARC_CUNETTA_FLAGSX"), t.Flag("MARC_CUNETTA_FLAGDX")};
    in.wearing = t.Value("HUSURA@");
    in.binder = t.Value("HBINDER@");
    in.base = t.Value("HBASE@");
    in.cemented = t.Value("HMISTOCEME@");
    in.subbase = t.Value("HFONDAZ@");
    in.unitSquareMetreCm = static_cast<int>(t.Value("CAP_UM_BITUME")) == 0;
    in.fillImprovement = t.Value("RILBONIFICA");
    in.cutImprovement = t.Value("TRINCBONIFICA");
    in.sectionKind = m_road.SectionKind;
    in.edgeOffset = {leftEdge, rightEdge};
    // The cut sides are improved over the same width as the fill sides: the section's own.
    in.cutWidth = {leftEdge, rightEdge};
    in.wall = {m_road.LeftWall, m_road.RightWall};
    // Both conditions must hold: criterion 3 on a side that is not in cut gives no gabions.
    in.cutGabions = {SideInCut(in.sectionKind, 0) && static_cast<int>(t.Value("CRITERIOTRINCEASX@")) == 3,
                     SideInCut(in.sectionKind, 1) && static_cast<int>(t.Value("CRITERIOTRINCEADX@")) == 3};
    for (std::size_t side : {std::size_t{0}, std::size_t{1}}) {
        // The argument tells whether the left wall is meant, so side 0 asks for the left and side
        // 1 for the right.
        const TWallGeometry g = f.WallGeometry(side == 0);
        TQuantityWall &w = in.walls[side];
        w.stemHeight = g.height;
        w.depth = g.depth;
        w.leanConcrete = g.leanConcrete;
        w.drainWidth = g.third;
        w.stemTop = g.headThickness;
        w.stemBase = g.baseThickness;
        w.footingWidth = g.footingWidth;
        w.footingHeight = g.footingHeight;
        w.backFace = g.backFace;
    }
    in.ditchOnFill = {t.Flag("FLAGCUNETTARILSX@"), t.Flag("FLAGCUNETTARILDX@")};
    in.guardRail = {t.Flag("FLAG_MARGINESX"), t.Flag("FLAG_MARGINEDX")};
    in.guardRailWidth = {t.Value("ARGINELLOSX@"), t.Value("ARGINELLODX@")};
    in.refillArea = {m_road.LeftWallCutExcavation, m_road.RightWallCutExcavation};
    in.gabionCourses = {t.Value("NUMGRADONIMUROTRINCSX@"), t.Value("NUMGRADONIMUROTRINCDX@")};
    in.gabionSlopeHeight = {t.Value("HMAXTRINCEASX@"), t.Value("HMAXTRINCEADX@")};
    items = sections::QuantityFormulas(in);
}

void TFormArchivioSezioniTipo::butt_modificaClick()
{
    // When mounting, the level given to SetMountContext() is left alone; only the preview picks
    // its own.
    if (m_previewMode)
        SetPreviewAxisLevel();
    GenerateSection();
    // A mounting caller shows the window modally or not at all.
    if (!m_previewMode && isVisible())
        accept();
}

void TFormArchivioSezioniTipo::ButtCopiaSezioneClick()
{
    const int source = ui->idsezcopia->value();
    if (!AskCopyTemplate(this, source))
        return;
    CopyTemplate(source, m_current);
}

// Nothing is written at this point: the axis values reach the archive with the next save, on a
// switch or on closing.
void TFormArchivioSezioniTipo::butt_carr_defaultClick()
{
    LoadAxisDefaults();
    butt_modificaClick();
}

void TFormArchivioSezioniTipo::Butt_CatalogoPavimentazioneClick()
{
    // Stays local until the dialog has ended with OK, so a cancel leaves the five fields as they
    // were.
    TPavementLayers layers;
    if (!RunPavementCatalogue(this, layers))
        return;
    // Each field takes only what its range allows; the pavement total follows the fields.
    ui->edit_usura->Setvalore(layers.values[0]);
    ui->edit_binder->Setvalore(layers.values[1]);
    ui->edit_base->Setvalore(layers.values[2]);
    // The indexes follow the columns of the catalogue, where the granular layer (3) comes before
    // the cemented one (4).
    ui->edit_fondaz->Setvalore(layers.values[3]);
    ui->edit_cementato->Setvalore(layers.values[4]);
}

QWidget *TFormArchivioSezioniTipo::control(int keyIndex) const
{
    // No range check and no null check: callers use it only for keys whose kind has a looked-up
    // widget.
    return m_controls[static_cast<std::size_t>(keyIndex)];
}

bool TFormArchivioSezioniTipo::blocksPageShown() const
{
    return ui->Paginesezionitipo->currentWidget() == ui->PaginaBlocchi;
}

void TFormArchivioSezioniTipo::PaginesezionitipoChange(int)
{
    // Lets pending events such as painting run before the generation. User input is held back, so
    // a click cannot start another action in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The page shown decides the axis level, so a change of page needs a new preview.
    if (m_previewMode)
        butt_modificaClick();
    if (isVisible())
        showSymbolWindow(blocksPageShown());
}

void TFormArchivioSezioniTipo::showSymbolWindow(bool on)
{
    if (!m_cad)
        return;
    if (on)
        foundation::CadCheck(m_cad, m_cad->Mostra_dialogo_simb(true), QStringLiteral("Mostra_dialogo_simb"));
    else
        foundation::CadCheck(m_cad, m_cad->Nascondi_dialogo_simb(), QStringLiteral("Nascondi_dialogo_simb"));
}

void TFormArchivioSezioniTipo::ToolButton7Click()
{
    const int row = ui->ListaBlocchi->Row();
    // Row 0 holds the headings and must not be overwritten.
    if (row < 1 || !m_cad)
        return;
    QString name;
    // The cell is written only when the call succeeded; otherwise the name in it stays.
    if (foundation::CadCheck(m_cad, m_cad->Nome_simbolo_corr(&name), QStringLiteral("Nome_simbolo_corr")))
        ui->ListaBlocchi->SetCells(kBlocksColumnName, row, name);
}

void TFormArchivioSezioniTipo::ToolButton8Click()
{
    const int row = ui->ListaBlocchi->Row();
    if (row < 1)
        return;
    ui->ListaBlocchi->SetCells(kBlocksColumnName, row, QString());
    ui->ListaBlocchi->SetCells(kBlocksColumnOffset, row, QStringLiteral("0.00"));
}

void TFormArchivioSezioniTipo::Button1Click()
{
    // The page goes first: changing it runs PaginesezionitipoChange() at once, and the row is
    // selected after that.
    ui->Paginesezionitipo->setCurrentWidget(ui->PaginaBlocchi);
    ui->ListaBlocchi->SetRow(kDeckBlockRow);
}

void TFormArchivioSezioniTipo::ListaBlocchiSelectCell(int col)
{
    // Edit triggers apply to the whole table and not to a column, so they are switched as the
    // current cell moves. Names stay closed to typing and come from ToolButton7Click().
    ui->ListaBlocchi->setEditTriggers(col == kBlocksColumnOffset ? QAbstractItemView::AllEditTriggers
                                                                 : QAbstractItemView::NoEditTriggers);
}

void TFormArchivioSezioniTipo::updatePavementTotal()
{
    // A field that does not hold a number is passed over: 3, 4, 8, an empty text and 20 give 35.
    // The field for the total is not among those connected to this method, so writing it does not
    // call it again.
    double sum = 0.0;
    for (const foundation::TRedit *e : {ui->edit_usura, ui->edit_binder, ui->edit_base, ui->edit_fondaz, ui->edit_cementato}) {
        bool ok = false;
        const double v = ParseTemplateNumber(e->text(), &ok);
        if (ok)
            sum += v;
    }
    ui->edit_cassonetto->Setvalore(sum);
}

void TFormArchivioSezioniTipo::done(int result)
{
    // A template that could not be written (told in its box) keeps the window open with it.
    if (!FormClose() && isVisible())
        return;
    QDialog::done(result);
}

bool TFormArchivioSezioniTipo::FormClose()
{
    // The save goes first: when it fails, the window may stay in use and still needs the CAD and
    // the symbol window.
    if (!SaveTemplateIfChanged())
        return false;
    ReleaseTemplateCad(m_cad);
    ui->Edit_ricev->setEnabled(false);
    showSymbolWindow(false);
    return true;
}

} // namespace sections
