/*
 * Hands geometry to a client window in two ways. An export writes a DXF file into the data folder,
 * types the matching bracketed command into the client and reports the result. An outline is
 * collected point by point in the engine's InputPoints while nodes and lines are drawn, and
 * finishOutline then turns it into a fill and signals the client. Exports and finishing calls hold
 * a TReleaseAtEnd guard, so the dialog is given up on every way out, and no second transfer should
 * be started on the same instance.
 */
#include "cadserver/window/d_vxk.h"

#include "ui_d_vxk.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_utility.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/core/fileset.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace kelvast {

using drawing::TranslateText;
using drawing::TEntityRecord;

namespace {

// The exchange files of the structural program, in its data folder.
constexpr const char *kStructureFile = "SPAZ3D.DXF";
constexpr const char *kSubstructureFile = "SUBDXF3D.DXF";
constexpr const char *kWiresFile = "FILICAD.DXF";

// Frees the transfer however the work ends (a file that cannot be written raises).
struct TReleaseAtEnd {
    std::function<void()> release;
    ~TReleaseAtEnd() { release(); }
};

} // namespace

TDialogo_VXK::TDialogo_VXK(QWidget *owner, const QString &programFolder, const QString &dataFolder,
                           platform::winmsg::THandle client, Tcadeng &engine)
    : QDialog(owner, Qt::Tool), ui(std::make_unique<Ui::Dialogo_VXK>()), m_engine(engine), m_client(client),
      m_programFolder(programFolder), m_dataFolder(dataFolder)
{
    ui->setupUi(this);
    FormCreate();
}

TDialogo_VXK::~TDialogo_VXK() = default;

void TDialogo_VXK::FormCreate()
{
    setModal(false);
    drawing::TranslateForm(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TDialogo_VXK::TypeToClient(const QString &text)
{
    platform::winmsg::typeText(m_client, text);
}

// The folder and the file name are joined without a separator, here and in the exports, so the
// data folder has to end with one. An unset folder gives an empty result at once; otherwise the
// bare file name would be looked up in the working directory.
QString TDialogo_VXK::StructureFileIfPresent() const
{
    if (m_dataFolder.isEmpty())
        return QString();
    const QString name = m_dataFolder + QLatin1String(kStructureFile);
    return QFile::exists(name) ? name : QString();
}

bool TDialogo_VXK::dataFolderSet()
{
    if (!m_dataFolder.isEmpty())
        return true;
    platform::dialogs::messageBox(parentWidget(),
                                  TranslateText(QStringLiteral("Cartella dei dati del programma strutturale non impostata")) + QStringLiteral(".\n") +
                                      drawing::StructuralDataFolderWhere(),
                                  windowTitle(), platform::dialogs::Icon::Warning);
    return false;
}

void TDialogo_VXK::beginWork(const char *label)
{
    ui->Label1->setText(TranslateText(QString::fromUtf8(label)));
    show();
    // A range of 0 to 0 puts a Qt progress bar into its busy state. Events are then processed once
    // so that the window is painted before the blocking write starts, with user input held back so
    // that no other command can begin in between.
    ui->Animate1->setRange(0, 0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TDialogo_VXK::endWork()
{
    ui->Animate1->setRange(0, 1);
    ui->Animate1->setValue(0);
}

// Hiding takes effect at once, while deleteLater waits for the event loop, so the members stay
// valid for the code still running further up the stack. The flag makes a second call do nothing.
void TDialogo_VXK::release()
{
    if (m_released)
        return;
    m_released = true;
    hide();
    deleteLater();
}

void TDialogo_VXK::ExportStructure()
{
    // The guard stands before the folder check so that a refused export frees the dialog too. It
    // fires at the end of the scope, after the closing message box has been answered.
    TReleaseAtEnd guard{[this] { release(); }};
    if (!dataFolderSet())
        return;
    beginWork("Struttura DXF");
    // The file must be complete before the command that announces it is typed. If saving raises,
    // neither the command nor the success message follows, and the guard still releases the
    // dialog.
    m_engine.SaveDrawing(m_dataFolder + QLatin1String(kStructureFile), 0);
    TypeToClient(QStringLiteral("[DXF3D=]\r"));
    endWork();
    platform::dialogs::messageBox(parentWidget(), TranslateText(QStringLiteral("Esportazione di tutto il disegno effettuata")),
                                  windowTitle(), platform::dialogs::Icon::Information);
}

bool TDialogo_VXK::removeEarlierExport(const QString &file)
{
    platform::FileFailure failure;
    if (platform::removeFile(file, &failure))
        return true;
    platform::dialogs::messageBox(parentWidget(), platform::describeFileFailure(failure), windowTitle(), platform::dialogs::Icon::Warning);
    return false;
}

void TDialogo_VXK::ExportWires()
{
    TReleaseAtEnd guard{[this] { release(); }};
    if (!dataFolderSet())
        return;
    beginWork("Esporta fili  DXF");
    // The engine's selection serves as the work list here: whatever the user had selected is
    // dropped, and the node records of the whole drawing take its place. Element 0 holds the count
    // and the entity indexes follow from element 1, so setting element 0 to zero at the end
    // empties the list again.
    m_engine.EmptySelection();
    if (const TcadList *list = m_engine.Entities.get())
        for (int32_t i = 0; i <= list->LastIndex(); ++i)
            if (const TEntityRecord *r = list->RecordAt(i); r && r->type() == drawing::etNode)
                if (!m_engine.AppendToList(m_engine.Selection, i))
                    break;
    const int32_t count = m_engine.Selection[0];
    const QString file = m_dataFolder + QLatin1String(kWiresFile);
    // The writer writes nothing for no nodes: a file of an earlier export must not pass as this one.
    bool exported = true;
    if (count == 0)
        exported = removeEarlierExport(file);
    else
        m_engine.ExportSelectionDxf(file, TRpoint{0, 0, 0});
    TypeToClient(QStringLiteral("[FILIDXF=]\r"));
    endWork();
    if (!exported) {
        m_engine.Selection[0] = 0;
        return;
    }
    platform::dialogs::messageBox(parentWidget(),
                                  TranslateText(QStringLiteral("Esportazione  di")) + QStringLiteral(" n° ") + QString::number(count) +
                                      u' ' + TranslateText(QStringLiteral("fili")),
                                  windowTitle(), platform::dialogs::Icon::Information);
    m_engine.Selection[0] = 0;
}

void TDialogo_VXK::ExportSubstructure(const TRpoint &base)
{
    TReleaseAtEnd guard{[this] { release(); }};
    if (!dataFolderSet())
        return;
    beginWork("Sottostruttura DXF");
    // Here the user's own selection is exported, relative to the base point. An empty vector has
    // no element 0 to read the count from, so it is treated as zero entities.
    const int32_t count = m_engine.Selection.empty() ? 0 : m_engine.Selection[0];
    const QString file = m_dataFolder + QLatin1String(kSubstructureFile);
    bool exported = true;
    if (count <= 0)
        exported = removeEarlierExport(file);
    else
        m_engine.ExportSelectionDxf(file, base);
    TypeToClient(QStringLiteral("[SUBDXF3D=]\r"));
    endWork();
    if (!exported) {
        m_engine.ClearSelection();
        return;
    }
    platform::dialogs::messageBox(parentWidget(),
                                  TranslateText(QStringLiteral("Esportazione  di ")) + QStringLiteral("n° ") +
                                      QString::number(std::max(count, 0)) + u' ' + TranslateText(QStringLiteral("entita")),
                                  windowTitle(), platform::dialogs::Icon::Information);
    m_engine.ClearSelection();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// --- outlines drawn for the client --------------------------------------------------------------

void TDialogo_VXK::RigidBodyPoint(const TRpoint & /*previous*/, const TRpoint &point, int n)
{
    // Slot 0 stays free because finishOutline puts the count there, so valid points run from 1 to
    // kInputPointCount - 1 and others are ignored.
    if (n < 1 || n >= Tcadeng::kInputPointCount)
        return;
    m_engine.InputPoints[static_cast<size_t>(n)] = point;
    m_engine.InputPointCount = n;
    TEntityRecord out;
    // Point 1 is a separate mark with the text P, not part of the outline. The outline starts at
    // point 2, which gets node number 1; point 3 gets number 2 and the first line, from point 2 to
    // point 3. FinishRigidBody therefore passes 2 as the first point.
    if (n == 1) {
        m_engine.AddText(point, 1, QStringLiteral("P"), -20, 0, true, true, out);
        return;
    }
    m_engine.AddNode(point, 1, n - 1, -16, m_engine.NodeStyle, true, out);
    if (n >= 3)
        m_engine.AddLine(m_engine.InputPoints[static_cast<size_t>(n - 1)], point, 1, true, out);
}

void TDialogo_VXK::SectionOutlinePoint(const TRpoint & /*previous*/, const TRpoint &point, int n)
{
    if (n < 1 || n >= Tcadeng::kInputPointCount)
        return;
    m_engine.InputPoints[static_cast<size_t>(n)] = point;
    m_engine.InputPointCount = n;
    TEntityRecord out;
    // Without a leading mark point, node numbers equal point numbers and the first line comes with
    // point 2.
    m_engine.AddNode(point, 1, n, -16, m_engine.NodeStyle, true, out);
    if (n >= 2)
        m_engine.AddLine(m_engine.InputPoints[static_cast<size_t>(n - 1)], point, 1, true, out);
}

void TDialogo_VXK::finishOutline(int first)
{
    TReleaseAtEnd guard{[this] { release(); }};
    const int count = m_engine.InputPointCount;
    // A line needs two points, so with fewer no fill is made, yet the client is still told. With
    // first = 2 and count = 4 the lines run 2-3 and 3-4.
    if (count > first) {
        TEntityRecord out;
        m_engine.AddFillBegin(m_engine.CurrentLayer, true);
        for (int i = first; i < count; ++i)
            m_engine.AddLine(m_engine.InputPoints[static_cast<size_t>(i)], m_engine.InputPoints[static_cast<size_t>(i + 1)], 1, true,
                             out);
        m_engine.AddFillEnd(1, false, 7, true, true);
    }
    // The count goes into point 0 before the character is sent, so that it is in place when the
    // client reacts.
    m_engine.InputPoints[0].x = count;
    m_engine.InputPoints[0].y = count;
    platform::winmsg::sendChar(m_client, 253);
}

void TDialogo_VXK::FinishRigidBody()
{
    finishOutline(2);
}

void TDialogo_VXK::FinishSectionOutline()
{
    finishOutline(1);
}

} // namespace kelvast
