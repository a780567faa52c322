// The project manager dialog.
#include "shell/D_Lista_CollegamentiExt.h"

#include "ui_D_Lista_CollegamentiExt.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/BigIni.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "shell/ProjectFiles.h"

#include <QFileInfo>

namespace shell {

using drawing::TranslateText;
namespace handlers = platform::handlers;

namespace {

// The open dialog's filters in the order of the link kinds 1..4.
const char *const kFilters[] = {"Disegni vettoriali (*.dxf *.DXF)", "Disegni raster (*.bmp *.jpg *.BMP *.JPG)",
                                "Stavix,Dunvex,Tormex (Joint.dat)", "Disegni  (*.dwg *.dxf *.DWG *.DXF)"};

// Tree position of every node, root 0, in the order the tree shows them.
void numberNodes(QTreeWidgetItem *node, int &next, QHash<const QTreeWidgetItem *, int> &out)
{
    // A node takes its number before its children do. With two project files the root is 0, "Files
    // di progetto" 1, the files 2 and 3, and "Files DXF utente" 4.
    out.insert(node, next++);
    for (int i = 0; i < node->childCount(); ++i)
        numberNodes(node->child(i), next, out);
}

} // namespace

TDialogoCollegamentiExt::TDialogoCollegamentiExt(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::DialogoCollegamentiExt>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoCollegamentiExt::~TDialogoCollegamentiExt() = default;

void TDialogoCollegamentiExt::bindHandlers()
{
    handlers::connectHandler(ui->new_butt, &QPushButton::clicked, this, &TDialogoCollegamentiExt::new_buttClick);
    handlers::connectHandler(ui->listaRisorse, &QTreeWidget::itemDoubleClicked, this,
                             [this](QTreeWidgetItem *, int) { new_buttClick(); });
    handlers::connectHandler(ui->del_butt, &QPushButton::clicked, this, &TDialogoCollegamentiExt::del_buttClick);
    // Confirming runs inside RunSaveAction because BitBtn4Click writes the links file; "Annulla"
    // just rejects and writes nothing.
    handlers::connectHandler(ui->BitBtn4, &QPushButton::clicked, this, [this] { foundation::RunSaveAction([this] { BitBtn4Click(); }); });
    handlers::connectHandler(ui->BitBtn3, &QPushButton::clicked, this, [this] { reject(); });
}

void TDialogoCollegamentiExt::FormCreate()
{
    drawing::TranslateForm(this);
    m_root = new QTreeWidgetItem(ui->listaRisorse);
    const char *const captions[] = {"Files di progetto", "Files DXF utente", "RASTER", "STAVIX", "PLANIMETRIA"};
    // The position of a caption is the link kind: the other methods index m_kinds by kind, so the
    // order of the captions must follow the kind numbers 0 to 4.
    for (int k = 0; k < 5; ++k)
        m_kinds[k] = new QTreeWidgetItem(m_root, {TranslateText(QString::fromLatin1(captions[k]))});
    m_root->setExpanded(true);
}

// Comes before LoadLinks, which reads the links of m_base and sets m_plan again when it meets a
// plan.
void TDialogoCollegamentiExt::SetBase(const QString &base)
{
    m_base = base;
    m_plan.clear();
    m_root->setText(0, base);
}

// Adds one link below its kind's node; a kind outside 0 to 4 is ignored. Nothing reaches the disk
// until SaveLinks.
void TDialogoCollegamentiExt::AddLink(const QString &path, int kind)
{
    if (kind < 0 || kind > 4)
        return;
    QString text = path;
    // A structural link is kept as the folder of the chosen file, with a final slash:
    // "/lavori/ponte/Joint.dat" becomes "/lavori/ponte/". The slash is tested first because the
    // root folder already ends with one.
    if (kind == lkStavix) {
        text = QFileInfo(path).absolutePath();
        if (!text.endsWith(u'/'))
            text += u'/';
    } else if (kind == lkPlan) {
        // There is one background plan at most: a new one replaces the old. takeChildren detaches
        // the nodes from the tree, which leaves their deletion to this code.
        qDeleteAll(m_kinds[lkPlan]->takeChildren());
        m_plan = path;
    }
    new QTreeWidgetItem(m_kinds[kind], {text});
    m_kinds[kind]->setExpanded(true);
}

void TDialogoCollegamentiExt::LoadLinks()
{
    for (int kind = lkProjectFiles; kind <= lkPlan; ++kind) {
        QStringList paths;
        ListProjectLinks(m_base, paths, kind);
        for (const QString &p : std::as_const(paths)) {
            // AddLink would cut the last part off a folder stored without a final slash: "/a/b"
            // would turn into "/a/".
            if (kind == lkStavix) // stored as the folder already
                new QTreeWidgetItem(m_kinds[kind], {p});
            else
                AddLink(p, kind);
        }
    }
}

// Writes kinds 1 to 4, each link under "LINK" plus its tree position. The project files are not
// written but still count in the numbering: with two of them, the first DXF link is node 5 and its
// key LINK5.
void TDialogoCollegamentiExt::SaveLinks()
{
    QHash<const QTreeWidgetItem *, int> position;
    int next = 0;
    numberNodes(m_root, next, position);
    foundation::TBigIniFile ini(m_base + QStringLiteral(".#LINKEXT"));
    for (int kind = lkDxf; kind <= lkPlan; ++kind) {
        const QString section = LinkSection(kind);
        // The positions shift when links come or go, so the section is emptied first; otherwise
        // keys of an earlier save would remain beside the new ones.
        ini.EraseSection(section);
        for (int i = 0; i < m_kinds[kind]->childCount(); ++i) {
            const QTreeWidgetItem *node = m_kinds[kind]->child(i);
            ini.WriteString(section, QStringLiteral("LINK") + QString::number(position.value(node)), node->text(0));
        }
    }
    ini.UpdateFile();
}

// Gives a kind from 1 to 4, for a kind's node as for a link below it. No selection, the root and
// the project files all give lkDxf, so new_buttClick can index kFilters with the result less one.
int TDialogoCollegamentiExt::kindOfSelection() const
{
    const QTreeWidgetItem *node = ui->listaRisorse->currentItem();
    if (!node || node == m_root)
        return lkDxf;
    for (int k = lkDxf; k <= lkPlan; ++k)
        if (node == m_kinds[k] || node->parent() == m_kinds[k])
            return k;
    return lkDxf;
}

void TDialogoCollegamentiExt::new_buttClick()
{
    // The dialog opens on the filter of the selected kind: it is put first.
    const int start = kindOfSelection();
    QStringList filters;
    filters << QString::fromLatin1(kFilters[start - 1]);
    for (int k = lkDxf; k <= lkPlan; ++k)
        if (k != start)
            filters << QString::fromLatin1(kFilters[k - 1]);
    const QString chosen = platform::dialogs::openFileName(this, QString(), QString(), filters.join(QStringLiteral(";;")));
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    // The kind follows the file chosen; a DXF goes where the dialog started when that was the
    // plan, otherwise among the drawings.
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    // Joint.dat is recognised by its whole name before the suffixes are looked at, since "dat"
    // would be refused below. A DWG becomes the plan wherever the dialog started, while
    // "rilievo.dxf" does so when the plan was selected and otherwise joins the DXF links.
    int kind = lkDxf;
    if (QFileInfo(chosen).fileName().compare(QStringLiteral("Joint.dat"), Qt::CaseInsensitive) == 0)
        kind = lkStavix;
    else if (suffix == QStringLiteral("bmp") || suffix == QStringLiteral("jpg"))
        kind = lkRaster;
    else if (suffix == QStringLiteral("dwg") || (suffix == QStringLiteral("dxf") && start == lkPlan))
        kind = lkPlan;
    else if (suffix != QStringLiteral("dxf"))
        return;
    AddLink(chosen, kind);
}

void TDialogoCollegamentiExt::del_buttClick()
{
    QTreeWidgetItem *node = ui->listaRisorse->currentItem();
    // Leaves just the links of kinds 1 to 4 deletable: the root has no parent, the kind nodes have
    // the root as parent, and the project files are the project's own.
    if (!node || !node->parent() || node->parent() == m_root || node->parent() == m_kinds[lkProjectFiles])
        return;
    // The parent is read before the node is deleted. Choosing a new plan afterwards overwrites the
    // "*" through AddLink.
    if (node->parent() == m_kinds[lkPlan])
        m_plan = QStringLiteral("*");
    delete node;
}

void TDialogoCollegamentiExt::BitBtn4Click()
{
    SaveLinks();
    accept();
}

// SetBase must precede LoadLinks, as it empties the plan that LoadLinks then fills. A confirmation
// without changes therefore hands back the stored plan's path.
bool EditExternalLinks(const QString &base, QString &plan, QWidget *parent)
{
    TDialogoCollegamentiExt dialog(parent);
    dialog.SetBase(base);
    dialog.LoadLinks();
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    plan = dialog.Plan();
    return true;
}

} // namespace shell
