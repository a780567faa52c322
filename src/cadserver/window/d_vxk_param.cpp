/*
 * Draws trusses, tanks and space frames into the engine's drawing from the sizes, divisions and
 * sections entered in one shared dialog. FillLists loads the section names along with parallel
 * code tables, and the truss and frame generators write name and code as text beside the geometry.
 * With an older client a truss button draws at once; from version 23 on it first asks for a
 * segment, fits span and field lengths to it, draws the truss flat and then turns it onto the
 * segment. The truss generator leaves its group selected, and the placement step works on that
 * selection.
 */
#include "cadserver/window/d_vxk_param.h"

#include "foundation/core/mie_routine.h"
#include "ui_d_vxk_param.h"

#include "cadserver/api/CadEventChannel.h"
#include "cadserver/window/LeggeDatiAcciaioVXK.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_librerie.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using drawing::TEntityRecord;
using drawing::TranslateText;
using platform::handlers::connectHandler;

namespace {

// The one reference to the open dialog. A QPointer turns null by itself when the dialog is
// destroyed, for instance together with its parent window, so no caller is left with a dangling
// pointer.
QPointer<Tdialogo_vxk_param> &paramDialogReference()
{
    static QPointer<Tdialogo_vxk_param> reference;
    return reference;
}

// Layers that tell the structural program what a member is.
enum : int32_t {
    kTopChordLayer = 1, kBottomChordLayer = 2, kWebLayer = 3,
    kFoundationLayer = 4, kColumnLayer = 5, kBeamXLayer = 6, kBeamYLayer = 7,
};

// Field lengths take digits and one decimal point only.
class TFieldLengthDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The pattern also accepts an empty text and a lone point, which fieldLength then reads as
        // 0. The validator belongs to the editor and is freed with it.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), line));
        return editor;
    }
};

// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
// division counts pass through here before they become integers, so the grid and the generators
// agree on the number of fields.
double paramRound(double v)
{
    return std::nearbyint(v);
}

QString lengthText(double v)
{
    return foundation::FloatToText3(v);
}

} // namespace

Tdialogo_vxk_param *ParametricDialog()
{
    return paramDialogReference().data();
}

// Only drops the reference; the dialog itself still belongs to its parent window. The next
// OpenParametricDialog then creates a new one.
void ForgetParametricDialog()
{
    paramDialogReference() = nullptr;
}

// Engine, client and segment request take effect only when the dialog is created; a later call on
// a living dialog just refreshes the section lists and brings the window forward. Refilling also
// sets the lists back to their first item.
Tdialogo_vxk_param *OpenParametricDialog(Tcadeng &engine, QWidget *cadWindow, const QString &dataFolder,
                                         platform::winmsg::THandle client,
                                         const Tdialogo_vxk_param::TSegmentRequest &segmentRequest)
{
    QPointer<Tdialogo_vxk_param> &reference = paramDialogReference();
    if (!reference)
        reference = new Tdialogo_vxk_param(cadWindow, engine, segmentRequest, client);
    reference->FillLists(dataFolder);
    if (reference->isMinimized())
        reference->showNormal();
    else
        reference->show();
    reference->raise();
    reference->activateWindow();
    return reference.data();
}

// The code tables get their full size here, filled with 0, and keep it, so FillLists can write by
// list position. The handlers are connected before FormCreate sets the start values, which means
// edit_ncampiChange may already run while the form is half filled.
Tdialogo_vxk_param::Tdialogo_vxk_param(QWidget *cadWindow, Tcadeng &engine, TSegmentRequest segmentRequest,
                                       platform::winmsg::THandle client)
    : QDialog(cadWindow, Qt::Dialog), ui(std::make_unique<Ui::Tdialogo_vxk_param>()), m_engine(engine),
      m_segmentRequest(std::move(segmentRequest)), m_client(client), m_trussCodes(kMaxListItems, 0),
      m_frameCodes(kMaxListItems, 0)
{
    ui->setupUi(this);
    setModal(false);
    bindHandlers();
    FormCreate();
}

Tdialogo_vxk_param::~Tdialogo_vxk_param() = default;

void Tdialogo_vxk_param::bindHandlers()
{
    QToolButton *const trussButtons[] = {ui->butt_ret1, ui->butt_ret2, ui->butt_ret3, ui->butt_ret4, ui->butt_ret5, ui->butt_ret6};
    // The button position gives the truss kind, 1 to 6, that GenerateTruss switches on.
    for (int k = 0; k < 6; ++k)
        connectHandler(trussButtons[k], &QToolButton::clicked, this, [this, k] { trussButtonClick(k + 1); });
    connectHandler(ui->Butt_serba1, &QToolButton::clicked, this, [this] { Butt_serba1Click(); });
    connectHandler(ui->Butt_Telaio3d, &QToolButton::clicked, this, [this] { Butt_Telaio3dClick(); });
    connectHandler(ui->butt_annulla, &QPushButton::clicked, this, [this] { butt_annullaClick(); });
    connectHandler(ui->edit_ncampi, &QLineEdit::textChanged, this, [this] { edit_ncampiChange(); });
}

void Tdialogo_vxk_param::FormCreate()
{
    struct TStart {
        foundation::TRedit *edit;
        double value;
    };
    const TStart starts[] = {
        {ui->edit_H1, 100},        {ui->edit_H2, 200},          {ui->edit_L, 1000},          {ui->edit_hm, 0},
        {ui->edit_ncampi, 5},      {ui->edit_Hs1, 500},         {ui->edit_raggios1, 200},    {ui->edit_montas1, 50},
        {ui->edit_sudd_altezzas1, 10}, {ui->edit_sudd_raggios1, 5}, {ui->edit_sudd_circs1, 20}, {ui->Lx, 5},
        {ui->Ncx, 2},              {ui->Ly, 5},                 {ui->NcY, 1},                {ui->Hpil, 5},
        {ui->Ncz, 3},
    };
    for (const TStart &s : starts)
        s.edit->Setvalore(s.value);

    ui->Campi_reticolare->SetColCount(2);
    ui->Campi_reticolare->SetRowCount(2);
    ui->Campi_reticolare->SetCells(0, 0, QStringLiteral("N°"));
    ui->Campi_reticolare->SetCells(1, 0, QStringLiteral("Lunghezza"));
    ui->Campi_reticolare->setColumnWidth(0, 40);
    ui->Campi_reticolare->setColumnWidth(1, 100);
    ui->Campi_reticolare->setItemDelegate(new TFieldLengthDelegate(ui->Campi_reticolare));

    // From version 23 on the client works in metres.
    m_clientVersion = drawing::ClientVersion();
    // Only lengths are divided, so the start span of 1000 becomes 10 and the first height of 100
    // becomes 1; the division counts stay as they are. The frame fields need no conversion, since
    // their page is shown to these clients alone.
    if (m_clientVersion > 22) {
        for (foundation::TRedit *e : {ui->edit_H1, ui->edit_H2, ui->edit_L, ui->edit_hm, ui->edit_Hs1, ui->edit_raggios1, ui->edit_montas1})
            e->Setvalore(e->Getvalore() / 100);
        // For these clients the span comes from the segment picked in the drawing, through
        // AdaptSpanToSegment, so it is not open to typing.
        ui->edit_L->setReadOnly(true);
        ui->edit_L->setStyleSheet(QStringLiteral("background-color: palette(window);"));
    }
    ui->GridPanel1->setVisible(m_clientVersion > 22);
    ui->PageControl1->setTabVisible(ui->PageControl1->indexOf(ui->TabTelai3D), m_clientVersion > 22);
    ui->CheckSolidificaAste->setVisible(m_clientVersion > 23);

    // Needed even if setting the start values already triggered it: the grid must be built from
    // the span as it stands after the division above.
    edit_ncampiChange();
    drawing::TranslateForm(this);
}

void Tdialogo_vxk_param::edit_ncampiChange()
{
    bool ok = false;
    const double count = ui->edit_ncampi->text().trimmed().toDouble(&ok);
    bool lengthOk = false;
    const double span = ui->edit_L->text().trimmed().toDouble(&lengthOk);
    // A text that does not read as a number, as can happen in the middle of typing, or a count
    // outside 1 to 100 leaves the grid as it was.
    if (!ok || !lengthOk || count < 1 || count > 100)
        return;
    const int n = static_cast<int>(paramRound(count));
    foundation::TStringGrid &grid = *ui->Campi_reticolare;
    grid.SetRowCount(n + 1);
    // The rounded lengths add up to the span: the last field takes what the others leave.
    const double each = std::round(span / n * 1000) / 1000;
    for (int i = 1; i <= n; ++i) {
        grid.SetCells(0, i, QString::number(i));
        grid.SetCells(1, i, lengthText(i < n ? each : span - each * (n - 1)));
        // SetCells counts the heading as row 0, whereas item counts the data rows alone, hence i -
        // 1. The number column is locked; the lengths remain editable.
        if (QTableWidgetItem *item = grid.item(i - 1, 0))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
}

// A cell that is empty, unreadable or not finite counts as 0. Such a field adds nothing to the
// sum, so GenerateTruss normally refuses the truss through its comparison with the span.
double Tdialogo_vxk_param::fieldLength(int row) const
{
    bool ok = false;
    const double v = ui->Campi_reticolare->Cells(1, row).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

void Tdialogo_vxk_param::errorBox(const char *text)
{
    platform::dialogs::messageBox(this, TranslateText(QString::fromUtf8(text)), windowTitle(), platform::dialogs::Icon::Critical,
                                  platform::dialogs::Abort);
}

// --- lists ------------------------------------------------------------------------------------

void Tdialogo_vxk_param::FillLists(const QString &dataFolder)
{
    QComboBox *const trussLists[] = {ui->lista_Sezioni_Inf, ui->lista_Sezioni_Sup, ui->lista_Sezioni_Diag};
    QComboBox *const frameLists[] = {ui->Lista_TravFond, ui->Lista_Pilastri, ui->Lista_TravX, ui->Lista_TravY};
    for (QComboBox *c : trussLists)
        c->clear();
    // Item 0 of the frame lists means no section and keeps code 0. The truss lists have no such
    // entry, so their first steel profile sits at position 0.
    for (QComboBox *c : frameLists) {
        c->clear();
        c->addItem(QStringLiteral("NESSUNA"));
    }
    std::fill(m_trussCodes.begin(), m_trussCodes.end(), 0);
    std::fill(m_frameCodes.begin(), m_frameCodes.end(), 0);

    struct TEntry {
        int number;
        QString name;
    };
    std::vector<TEntry> concrete[3];
    int count = 0;
    TtipoSezioneCls section;
    // The call with index 0 is there to obtain the count; the sections themselves are numbered
    // from 1.
    ReadConcreteSection(0, dataFolder, count, section);
    for (int i = 1; i <= count; ++i) {
        ReadConcreteSection(i, dataFolder, count, section);
        // Kinds 1 and 2 are kept apart so that the lists show all of the first before the second.
        // The number stored is the one in the table, which need not match the position in a list.
        if (section.Kind == 1 || section.Kind == 2)
            concrete[section.Kind].push_back({i, section.Name});
    }
    std::vector<std::vector<TEntry>> steel(kMaxProfileType + 1);
    const int profiles = SteelProfileCount(dataFolder);
    size_t steelCount = 0;
    for (int p = 1; p <= profiles; ++p) {
        TdatiSezioneAcciaio profile;
        ReadSteelProfile(dataFolder, p, profile);
        if (profile.Found == 1 && profile.ProfileType > 0 && profile.ProfileType <= kMaxProfileType) {
            steel[static_cast<size_t>(profile.ProfileType)].push_back({p, profile.Name});
            ++steelCount;
        }
    }
    size_t largestKind = std::max(concrete[1].size(), concrete[2].size());
    for (const auto &t : steel)
        largestKind = std::max(largestKind, t.size());
    const size_t frameItems = 1 + concrete[1].size() + concrete[2].size() + steelCount;
    // Checked before anything is added, because the code tables have a fixed size and are written
    // by list position. Beyond the limits the truss lists stay empty and the frame lists offer
    // only the entry for no section.
    if (largestKind > static_cast<size_t>(kMaxPerKind) || frameItems > static_cast<size_t>(kMaxListItems)) {
        platform::dialogs::messageBox(
            this,
            TranslateText(QStringLiteral("Le tabelle delle sezioni superano i limiti dell'elenco")) + QStringLiteral(" : ") +
                QString::number(frameItems) + QStringLiteral(" (max ") + QString::number(kMaxListItems) + QStringLiteral(", ") +
                QString::number(kMaxPerKind) + u' ' + TranslateText(QStringLiteral("per tipo")) + u')',
            windowTitle(), platform::dialogs::Icon::Warning);
    } else {
        for (int kind = 1; kind <= 2; ++kind)
            for (const TEntry &e : concrete[kind]) {
                for (QComboBox *c : frameLists)
                    c->addItem(e.name);
                // The position is taken from one list but holds for all four: concrete sections go
                // into each of them, and steel, which the foundation list lacks, is added
                // afterwards. A position in the shorter foundation list therefore still finds its
                // code.
                m_frameCodes[static_cast<size_t>(ui->Lista_TravX->count() - 1)] = e.number;
            }
        for (const auto &type : steel)
            for (const TEntry &e : type) {
                for (QComboBox *c : trussLists)
                    c->addItem(e.name);
                // Steel codes are the profile number plus 1000, which sets them apart from
                // concrete numbers below that. With one concrete section numbered 1 and one steel
                // profile numbered 7, the frame codes are 0, 1, 1007 and the first truss code is
                // 1007.
                m_trussCodes[static_cast<size_t>(ui->lista_Sezioni_Inf->count() - 1)] = 1000 + e.number;
                for (QComboBox *c : {ui->Lista_Pilastri, ui->Lista_TravX, ui->Lista_TravY})
                    c->addItem(e.name);
                m_frameCodes[static_cast<size_t>(ui->Lista_TravX->count() - 1)] = 1000 + e.number;
            }
    }
    for (QComboBox *c : frameLists)
        c->setCurrentIndex(0);
    for (QComboBox *c : trussLists)
        if (c->count() > 0)
            c->setCurrentIndex(0);
}

// Positions outside the table, including the -1 of a list without a selection, give 0, the same
// code as no section.
int32_t Tdialogo_vxk_param::TrussCode(int i) const
{
    return i >= 0 && i < kMaxListItems ? m_trussCodes[static_cast<size_t>(i)] : 0;
}

int32_t Tdialogo_vxk_param::FrameCode(int i) const
{
    return i >= 0 && i < kMaxListItems ? m_frameCodes[static_cast<size_t>(i)] : 0;
}

bool Tdialogo_vxk_param::SolidifyChecked() const
{
    return ui->CheckSolidificaAste->isChecked();
}

// Looks up the text shown and moves the current index to that item, so that index, name and code
// belong together. Returns -1 when the text is not an item, as with an empty list.
int Tdialogo_vxk_param::matchItem(QComboBox *list)
{
    const int i = list->findText(list->currentText(), Qt::MatchExactly);
    if (i >= 0)
        list->setCurrentIndex(i);
    return i;
}

// Joins title, item name and code: title "Pil. ", an item named X and code 1007 give "Pil. X :
// (1007)".
QString Tdialogo_vxk_param::label(const char *title, QComboBox *list, int item, int32_t code) const
{
    return QString::fromUtf8(title) + list->itemText(item) + QStringLiteral(" : (") + QString::number(code) + u')';
}

// With toView the points are world coordinates and are converted to the current view first; the
// tank and the frame are drawn this way. The truss passes its points unconverted, because
// PlaceOnSegment turns the finished records later.
void Tdialogo_vxk_param::addLine(const TRpoint &a, const TRpoint &b, int32_t layer, bool toView)
{
    TRpoint p = a, q = b;
    if (toView) {
        m_engine.WorldToView(p);
        m_engine.WorldToView(q);
    }
    TEntityRecord out;
    m_engine.AddLine(p, q, layer, true, out);
}

void Tdialogo_vxk_param::addText(const TRpoint &p, int32_t layer, const QString &text, double height, double angle, bool toView)
{
    TRpoint at = p;
    if (toView)
        m_engine.WorldToView(at);
    TEntityRecord out;
    m_engine.AddText(at, layer, text, height, angle, false, true, out);
}

// --- trusses ----------------------------------------------------------------------------------

void Tdialogo_vxk_param::trussButtonClick(int32_t kind)
{
    if (m_clientVersion < 23)
        GenerateTruss(kind);
    else
        RequestSegment(kind);
}

bool Tdialogo_vxk_param::GenerateTruss(int32_t kind)
{
    const int n = static_cast<int>(paramRound(ui->edit_ncampi->Getvalore()));
    if (n <= 0 || kind < 1 || kind > 6 || !m_engine.DrawingOpen || !m_engine.Entities)
        return false;
    const double H1 = ui->edit_H1->Getvalore(), H2 = ui->edit_H2->Getvalore();
    const double L = ui->edit_L->Getvalore(), hm = ui->edit_hm->Getvalore();
    // The slopes below divide by the span, so a span near zero ends here.
    if (L < 0.1)
        return false;
    // s is how much the depth grows per unit of length and f is the slope of the bottom chord.
    // With H1 = 100, H2 = 200, L = 1000 and hm = 0, s is 0.1 and the top chord at x = 200 lies at
    // y = 120.
    const double s = (H2 - H1) / L, f = hm / L;
    // Running sums turn the field lengths into n + 1 joint positions starting at 0. A field
    // without a row in the grid counts as 0.
    std::vector<double> x(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i)
        x[static_cast<size_t>(i)] = x[static_cast<size_t>(i) - 1] + (i < ui->Campi_reticolare->RowCount() ? fieldLength(i) : 0.0);
    // Edited lengths may miss the span by up to 0.01, which leaves room for rounding; beyond that
    // the chord ends would no longer have the heights entered.
    if (std::fabs(x[static_cast<size_t>(n)] - L) > 0.01) {
        errorBox("Somma delle lunghezze dei campi diversa dalla semilunghezza");
        return false;
    }
    // Every label names an item of its list: a list without the item shown is refused before
    // anything is drawn (hidden lists of older clients draw no labels).
    QComboBox *const lists[] = {ui->lista_Sezioni_Inf, ui->lista_Sezioni_Sup, ui->lista_Sezioni_Diag};
    int items[3];
    bool labelled = true;
    for (int k = 0; k < 3; ++k) {
        items[k] = matchItem(lists[k]);
        labelled = labelled && items[k] >= 0;
    }
    // isHidden tells whether the panel itself was hidden by FormCreate. isVisible would also be
    // false whenever the dialog around it is not on screen.
    if (!labelled && !ui->GridPanel1->isHidden()) {
        errorBox("Scegliere dall'elenco la sezione di ogni asta");
        return false;
    }

    Tcadeng &e = m_engine;
    e.BeginUndoStep();
    // From here to RestoreCanvasNotifyAndFire there must be no early return, or the canvas would
    // stay without notifications. That is why the checks that can refuse the truss come before
    // this point.
    e.SuspendCanvasNotify();
    const int32_t head = e.AddGroupHead(QStringLiteral("VXK_RETICOLARE"), 0, true, TGroupAttributes{}, e.CurrentLayer);
    const double z = e.DefaultZ;
    const auto bottom = [&](int i) { return TRpoint{x[static_cast<size_t>(i)], f * x[static_cast<size_t>(i)], z}; };
    const auto top = [&](int i) { return TRpoint{x[static_cast<size_t>(i)], (s + f) * x[static_cast<size_t>(i)] + H1, z}; };
    // The extents of chords and end post, gathered while drawing; they place the labels, and the
    // largest x is also the mirror axis.
    double maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    const auto track = [&](const TRpoint &p) {
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    TEntityRecord out;
    const auto chord = [&](const std::function<TRpoint(int)> &point, int32_t layer) {
        for (int i = 0; i < n; ++i) {
            track(point(i));
            track(point(i + 1));
            addLine(point(i), point(i + 1), layer, false);
        }
        // n fields have n + 1 joints, so the nodes need a loop of their own.
        for (int i = 0; i <= n; ++i)
            e.AddNode(point(i), e.CurrentLayer, -1, 1, e.NodeStyle, true, out);
    };
    chord(bottom, kBottomChordLayer);
    chord(top, kTopChordLayer);
    // With no height at the start the two chords meet there and the post would have no length.
    if (H1 > 0.001) {
        const TRpoint a{0, 0, z}, b{0, H1, z};
        track(a);
        track(b);
        addLine(a, b, kWebLayer, false);
    }
    for (int i = 0; i < n; ++i) {
        const bool odd = (i + 1) % 2 == 1;
        const TRpoint B0 = bottom(i), B1 = bottom(i + 1), T0 = top(i), T1 = top(i + 1);
        // Kinds 1 and 6 draw both diagonals, 4 and 5 one that keeps its direction, and 2 and 3
        // alternate from field to field, starting in opposite directions. After the switch, kind 6
        // alone gets no vertical at the far end of the field.
        switch (kind) {
        case 1:
            addLine(B0, T1, kWebLayer, false);
            addLine(B1, T0, kWebLayer, false);
            break;
        case 2:
            if (odd)
                addLine(B1, T0, kWebLayer, false);
            else
                addLine(B0, T1, kWebLayer, false);
            break;
        case 3:
            if (odd)
                addLine(B0, T1, kWebLayer, false);
            else
                addLine(B1, T0, kWebLayer, false);
            break;
        case 4:
            addLine(B0, T1, kWebLayer, false);
            break;
        case 5:
            addLine(B1, T0, kWebLayer, false);
            break;
        default:
            addLine(B0, T1, kWebLayer, false);
            addLine(B1, T0, kWebLayer, false);
            break;
        }
        if (kind != 6)
            addLine(B1, T1, kWebLayer, false);
    }
    const bool symmetric = ui->CheckSimm->isChecked();
    if (labelled) {
        // A symmetric truss is mirrored at its largest x, so that line is the middle of the whole;
        // otherwise the middle is half way along.
        const double lx = symmetric ? maxX : maxX / 2;
        addText({lx, minY, z}, kBottomChordLayer,
                label("Corrente inf. ", lists[0], items[0], TrussCode(items[0])), 0.05, 0, false);
        addText({lx, maxY, z}, kTopChordLayer, label("Corrente Sup. ", lists[1], items[1], TrussCode(items[1])), 0.05, 0, false);
        addText({lx, minY, z}, kWebLayer, label("Asta diag. ", lists[2], items[2], TrussCode(items[2])), 0.05, 90, false);
    }
    // The work list leaves out the group head and the texts, so mirroring does not touch the
    // labels. It is built after the last web line, and the mirroring runs before AddGroupEnd so
    // that anything it adds still falls inside the group.
    e.EmptySelection();
    for (int32_t i = head + 1; i <= e.Entities->LastIndex(); ++i)
        if (const TEntityRecord *r = e.Entities->RecordAt(i); r && r->type() != drawing::etText && r->type() != drawing::etDeleted)
            if (!e.AppendToList(e.Selection, i))
                break;
    if (symmetric)
        e.MirrorEntities({maxX, 0, z}, {maxX, 100, z}, false, true, e.Selection);
    e.AddGroupEnd(true);

    // The truss goes back in as one new undo step.
    std::vector<TEntityRecord> copies;
    // The records are copied by value because DeleteGroup acts on the stored ones. The copying
    // starts at the head, so the head is also the first record put back.
    for (int32_t i = head; i <= e.Entities->LastIndex(); ++i)
        if (const TEntityRecord *r = e.Entities->RecordAt(i))
            copies.push_back(*r);
    e.DeleteGroup(head);
    e.ClearUndo();
    e.BeginUndoStep();
    // Read before the records are added: this is the index at which the head lands, and
    // SelectGroupAt needs it.
    const int32_t newHead = e.Entities->Count();
    for (const TEntityRecord &r : copies)
        e.AddRecord(r, true);
    e.EmptySelection();
    // PlaceOnSegment relies on this selection to find the entities it has to turn and move.
    e.SelectGroupAt(newHead);
    e.RestoreCanvasNotifyAndFire();
    // Older clients are finished at this point. For newer ones the truss still has to be placed on
    // its segment, so zooming is left to GenerateAfterSegment and the dialog stays open.
    if (ui->GridPanel1->isHidden()) {
        e.ZoomExtents();
        hide();
    }
    return true;
}

void Tdialogo_vxk_param::RequestSegment(int32_t kind)
{
    // Kept in a member because the truss is drawn only when the callback arrives, after the points
    // have been picked.
    m_segmentKind = kind;
    if (m_segmentRequest) {
        // The callback may come after the dialog has been destroyed; the guarded pointer then
        // turns it into a no-op, where a captured this would dangle.
        QPointer<Tdialogo_vxk_param> self(this);
        m_segmentRequest(kind, [self] {
            if (self)
                self->GenerateAfterSegment();
        });
    }
    showMinimized();
}

// The order matters: the span must be adapted before the truss is drawn, and the truss must exist
// and be selected before it can be placed. The client hears of it last, once by a character and
// once through the callback, if one is set. A refused truss sends neither.
void Tdialogo_vxk_param::GenerateAfterSegment()
{
    if (m_segmentKind == 0 || m_engine.InputPointCount < 2)
        return;
    AdaptSpanToSegment();
    if (!GenerateTruss(m_segmentKind))
        return;
    PlaceOnSegment();
    m_engine.ZoomExtents();
    platform::winmsg::sendChar(m_client, CadEventChannel::kStructureGenerated);
    if (const auto &slot = drawing::ClientCallbacks().OnClientStructureDone)
        slot(CadEventChannel::kStructureGenerated);
}

void Tdialogo_vxk_param::AdaptSpanToSegment()
{
    // The picked points are in slots 1 and 2. A segment from (0,0,0) to (6,8,0) has length 10; the
    // span becomes 10, or 5 for a symmetric truss, whose other half comes from mirroring.
    const TRpoint &a = m_engine.InputPoints[1], &b = m_engine.InputPoints[2];
    const double d = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    if (d > ui->edit_L->minVal())
        ui->edit_L->Setvalore(ui->CheckSimm->isChecked() ? d / 2 : d);
    // The window was minimized for the picking and is restored before GenerateTruss, which may
    // have a message to show.
    showNormal();
    RescaleFieldLengths();
}

// Keeps the proportions of the fields while their sum changes to the new span: five fields of 2
// become 1.4 each when the span goes from 10 to 7. Fields without a positive sum have no
// proportions to keep and stay unchanged.
void Tdialogo_vxk_param::RescaleFieldLengths()
{
    foundation::TStringGrid &grid = *ui->Campi_reticolare;
    const int rows = grid.RowCount() - 1;
    double sum = 0;
    for (int i = 1; i <= rows; ++i)
        sum += fieldLength(i);
    if (rows < 1 || !(sum > 0))
        return;
    const double L = ui->edit_L->Getvalore();
    // Rounded to three decimals the shares would not add up to the span: the last takes the rest.
    double given = 0;
    for (int i = 1; i <= rows; ++i) {
        // The row is read before it is overwritten, and the old sum was taken beforehand, so
        // rewriting the rows one by one does not disturb the later shares.
        const double v = i < rows ? std::round(L * fieldLength(i) / sum * 1000) / 1000 : L - given;
        given += v;
        grid.SetCells(1, i, lengthText(v));
    }
}

void Tdialogo_vxk_param::PlaceOnSegment()
{
    Tcadeng &e = m_engine;
    TRpoint p1 = e.InputPoints[1], p2 = e.InputPoints[2];
    // The picked points are view coordinates, while the turning and moving below happen in world
    // coordinates.
    e.ViewToWorld(p1);
    e.ViewToWorld(p2);
    TMatrix3 upright, heading;
    // The truss was drawn flat in x and y; a quarter turn about the x axis stands it up. The
    // heading is the direction of the segment in plan, so a step of (3,3) gives 45 degrees, and a
    // difference in z between the points does not tilt the truss.
    drawing::AxisRotationMatrix({0, 0, 0}, {1, 0, 0}, upright, std::numbers::pi / 2);
    drawing::AxisRotationMatrix({0, 0, 0}, {0, 0, 1}, heading, std::atan2(p2.y - p1.y, p2.x - p1.x));
    const int32_t count = e.Selection.empty() ? 0 : e.Selection[0];
    for (int32_t k = 1; k <= count; ++k) {
        const int32_t index = e.Selection[static_cast<size_t>(k)];
        const TEntityRecord *stored = e.Entities->RecordAt(index);
        if (!stored)
            continue;
        TEntityRecord r = *stored;
        // Upright comes first, while the truss still runs along the x axis; then it is turned to
        // the heading about the origin, where its start lies, and only then moved to the first
        // point. The view matrix comes last, since the stored records are in view coordinates.
        drawing::RotateEntityRecord(r, upright);
        drawing::RotateEntityRecord(r, heading);
        drawing::MoveEntityRecord(r, p1.x, p1.y, p1.z);
        drawing::RotateEntityRecord(r, e.ViewMatrix);
        e.PutRecord(r, index);
    }
}

// --- tank and frame -----------------------------------------------------------------------------

void Tdialogo_vxk_param::Butt_serba1Click()
{
    GenerateTank();
}

bool Tdialogo_vxk_param::GenerateTank()
{
    const double H = ui->edit_Hs1->Getvalore(), h = ui->edit_montas1->Getvalore(), R = ui->edit_raggios1->Getvalore();
    const int nH = static_cast<int>(paramRound(ui->edit_sudd_altezzas1->Getvalore()));
    const int nR = static_cast<int>(paramRound(ui->edit_sudd_raggios1->Getvalore()));
    const int nC = static_cast<int>(paramRound(ui->edit_sudd_circs1->Getvalore()));
    // Zero height or zero radius stops here, so the division by R further down cannot meet a zero.
    if (H * R < 0.001) {
        errorBox("Dati geometrici non congruenti");
        return false;
    }
    if (nR <= 0 || nH <= 0 || nC <= 0) {
        errorBox("Suddivisioni non congruenti");
        return false;
    }
    Tcadeng &e = m_engine;
    if (!e.DrawingOpen || !e.Entities)
        return false;
    e.BeginUndoStep();
    const int32_t head = e.AddGroupHead(QStringLiteral("VXK_SERBATOIO"), 0, true, TGroupAttributes{}, e.CurrentLayer);
    // The profile lies in the plane y = 0 with the axis at x = R, so the wall stands at 2R. The
    // bottom falls in a straight line from h on the axis to 0 at the wall: with R = 200, h = 50
    // and five parts, the first piece runs from (200, 50) to (240, 40).
    const auto bottomZ = [&](double x) { return h - (h / R) * (x - R); };
    for (int k = 1; k <= nR; ++k) {
        const double xa = R + (k - 1) * R / nR, xb = R + k * R / nR;
        addLine({xa, 0, bottomZ(xa)}, {xb, 0, bottomZ(xb)}, e.CurrentLayer, true);
    }
    for (int k = 1; k <= nH; ++k)
        addLine({2 * R, 0, (k - 1) * H / nH}, {2 * R, 0, k * H / nH}, e.CurrentLayer, true);
    e.AddGroupEnd(true);
    e.EmptySelection();
    // RevolveSelection works on the current selection, so the profile group has to be closed and
    // selected first. The revolution starts an undo step of its own, separate from the profile.
    e.SelectGroupAt(head);
    e.BeginUndoStep();
    // Two points on the vertical line x = R, converted to the view just as the profile lines were.
    // The revolution is a full turn in nC steps.
    TRpoint axisA{R, 0, 0}, axisB{R, 0, 10000};
    e.WorldToView(axisA);
    e.WorldToView(axisB);
    e.RevolveSelection(axisA, axisB, true, nC, 2 * std::numbers::pi);
    e.ZoomExtents();
    hide();
    return true;
}

void Tdialogo_vxk_param::Butt_Telaio3dClick()
{
    GenerateFrame3D();
}

bool Tdialogo_vxk_param::GenerateFrame3D()
{
    const double Lx = ui->Lx->Getvalore(), Ly = ui->Ly->Getvalore(), Hp = ui->Hpil->Getvalore();
    const int NX = static_cast<int>(paramRound(ui->Ncx->Getvalore()));
    const int NY = static_cast<int>(paramRound(ui->NcY->Getvalore()));
    const int NZ = static_cast<int>(paramRound(ui->Ncz->Getvalore()));
    Tcadeng &e = m_engine;
    if (NX <= 0 || NY <= 0 || NZ <= 0 || !e.DrawingOpen || !e.Entities)
        return false;
    e.BeginUndoStep();
    e.SuspendCanvasNotify();
    const int32_t head = e.AddGroupHead(QStringLiteral("VXK_TELAIO3D"), 0, true, TGroupAttributes{}, e.CurrentLayer);
    const bool foundation = ui->Lista_TravFond->currentIndex() > 0;
    for (int k = 0; k <= NZ; ++k) {
        // Level 0 gets beams only when a foundation section is chosen; the columns start there
        // either way.
        if (k == 0 && !foundation)
            continue;
        const int32_t xLayer = k > 0 ? kBeamXLayer : kFoundationLayer, yLayer = k > 0 ? kBeamYLayer : kFoundationLayer;
        // The start values of 2 by 1 bays and 3 storeys give 4 beams along x and 3 along y on a
        // level, so 21 on the three upper levels, 7 more with a foundation, and 18 columns.
        for (int j = 0; j <= NY; ++j)
            for (int i = 0; i < NX; ++i)
                addLine({i * Lx, j * Ly, k * Hp}, {(i + 1) * Lx, j * Ly, k * Hp}, xLayer, true);
        for (int i = 0; i <= NX; ++i)
            for (int j = 0; j < NY; ++j)
                addLine({i * Lx, j * Ly, k * Hp}, {i * Lx, (j + 1) * Ly, k * Hp}, yLayer, true);
    }
    for (int j = 0; j <= NY; ++j)
        for (int i = 0; i <= NX; ++i)
            for (int k = 0; k < NZ; ++k)
                addLine({i * Lx, j * Ly, k * Hp}, {i * Lx, j * Ly, (k + 1) * Hp}, kColumnLayer, true);
    const struct {
        const char *title;
        QComboBox *list;
        int32_t layer;
    } labels[] = {{"Fond. ", ui->Lista_TravFond, kFoundationLayer},
                  {"Pil. ", ui->Lista_Pilastri, kColumnLayer},
                  {"TravX. ", ui->Lista_TravX, kBeamXLayer},
                  {"TravY. ", ui->Lista_TravY, kBeamYLayer}};
    const double span = NX * Lx;
    for (int k = 0; k < 4; ++k) {
        // A list without a selection falls back to item 0, so all four labels are drawn, and one
        // without a section reads NESSUNA with code 0.
        const int item = std::max(labels[k].list->currentIndex(), 0);
        // The labels stand to the right of the frame, one tenth of its x length apart: for a
        // length of 10 they are at x = 11 and y = 0, 1, 2 and 3.
        addText({1.1 * span, 0.1 * k * span, 0}, labels[k].layer, label(labels[k].title, labels[k].list, item, FrameCode(item)), -12,
                0, true);
    }
    e.AddGroupEnd(true);
    e.EmptySelection();
    e.SelectGroupAt(head);
    // Ends the suspension begun before the first line; as in GenerateTruss, no return may come
    // between the two calls.
    e.RestoreCanvasNotifyAndFire();
    e.ZoomExtents();
    hide();
    return true;
}

void Tdialogo_vxk_param::butt_annullaClick()
{
    // Without the delete-on-close attribute Qt's close only hides the dialog, so the next
    // OpenParametricDialog finds the same instance with its sizes still entered.
    close();
}

} // namespace kelvast
