// The plan footprint of the axis, the closed outline of a road and the 3D road model: the
// sections are read through the section editor, the items computed in the core and replayed in
// the CAD server. Whatever way a drawing ends, its group is closed, the editor let go and the
// CAD cursor shown again before any message.
#include "sections/forms/form_polig_sez.h"

#include "ui_form_polig_sez.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/ListSezione.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/AxisFootprint.h"
#include "sections/core/SectionEditor.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/SectionsCad.h"

#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace sections {

using drawing::TranslateText;

namespace {

// Copies the layer out as (progressive, elevation) pairs, so the result outlives the list the
// editor hands over. A null list and an empty one both give an empty vector, and the caller cannot
// tell them apart. Items are numbered from 1 up to count() inclusive.
std::vector<foundation::TRpoint2D> footprintLayerPoints(foundation::TlistSezione *list)
{
    std::vector<foundation::TRpoint2D> out;
    if (!list)
        return out;
    // Sorts the list it was handed, not a copy, so the caller's layer is left reordered.
    list->Sort();
    for (int i = 1; i <= list->count(); ++i) {
        foundation::TSectionPoint p;
        list->GetItem(i, p);
        out.push_back({p.progressive, p.elevation});
    }
    return out;
}

// Keeps the CAD state of a drawing in hand: the open group closed, the section editor let go
// and the cursor shown, on every way out.
class TFootprintRun
{
public:
    // Touches nothing yet: each later step raises its own flag, and only flagged steps are undone.
    // The editor may be null for a drawing that reads no sections.
    TFootprintRun(kelvast::IComKelvast *cad, TSectionEditor *editor) : m_cad(cad), m_editor(editor) {}
    // Covers the early returns and the exceptions. After an explicit finish() every flag is down
    // and this does nothing. An exception leaving a destructor would end the program, hence the
    // catch.
    ~TFootprintRun()
    {
        try {
            finish();
        } catch (...) {
            // The failure that brought us here is the one reported.
        }
    }
    void hideCursor()
    {
        CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
        // Set only once the call has gone through, so finish() does not show a cursor that was
        // never hidden.
        m_cursorHidden = true;
    }
    std::int32_t openGroup(const QString &name, int layer)
    {
        std::int32_t handle = 0;
        CadCheck(m_cad, m_cad->Nuovo_Blocco(name, 0, layer, 0, &handle), QStringLiteral("Nuovo_Blocco"));
        // A handle of 0 or less counts as no block, and closeGroup() then sends no Fine_Blocco for
        // it.
        m_groupOpen = handle > 0;
        return handle;
    }
    void bindEditor(const QString &file)
    {
        // Without an editor m_bound stays false, which is what lets finish() use m_editor without
        // testing it.
        if (!m_editor)
            return;
        m_editor->ResetForFile(file, false, false);
        m_bound = true;
    }
    void closeGroup()
    {
        if (!m_groupOpen)
            return;
        // Lowered before the call: if Fine_Blocco raises, the destructor does not try to close the
        // same block again.
        m_groupOpen = false;
        std::int32_t closed = 0;
        CadCheck(m_cad, m_cad->Fine_Blocco(0, &closed), QStringLiteral("Fine_Blocco"));
    }
    // Undoes what is still pending: editor, then group, then cursor. Each flag drops before its
    // call, so a second pass resumes after the step that failed. For example, if Fine_Blocco
    // raises in an explicit finish(), the destructor's pass finds the first two flags down and
    // only shows the cursor.
    void finish()
    {
        if (m_bound) {
            m_bound = false;
            m_editor->ResetForFile(QString(), false, false);
        }
        closeGroup();
        if (m_cursorHidden) {
            m_cursorHidden = false;
            CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(true), QStringLiteral("set_mostra_nascondi_cursore_w"));
        }
    }

private:
    kelvast::IComKelvast *m_cad;
    TSectionEditor *m_editor;
    bool m_cursorHidden = false;
    bool m_groupOpen = false;
    bool m_bound = false;
};

} // namespace

// The sections of the axis as the footprint and the model read them, with the editor bound.
static std::vector<TFootprintSection> readFootprintSections(const TAxisSections &rows, TSectionEditor &editor, QProgressBar *progress)
{
    std::vector<TFootprintSection> out;
    if (progress) {
        // At least 1, because a Qt progress bar whose minimum and maximum are both 0 turns into a
        // busy indicator; an axis without rows would cause that.
        progress->setMaximum(std::max(1, rows.RowCount()));
        progress->setValue(0);
    }
    for (int n = 1; n <= rows.RowCount(); ++n) {
        if (progress)
            progress->setValue(n);
        const foundation::TSectionRecord r = rows.SectionOfRow(n);
        TFootprintSection s;
        s.name = r.Name;
        s.progressive = r.Progressive;
        // The same editor object is pointed at each row in turn, so whatever is wanted from row n
        // has to be read out before the next pass calls SetSection again.
        editor.SetSection(r);
        editor.LoadLayers();
        s.road = editor.ReadRoadData();
        s.clipping = editor.GetClipping();
        s.ground = footprintLayerPoints(editor.LayerList(0));
        s.project = footprintLayerPoints(editor.LayerList(1));
        // The two axis levels come from the rows and not from the layers just loaded in the
        // editor. The layer goes first and the row second: (1, n) is the project level of row n,
        // (0, n) its ground level.
        const foundation::TSectionPoint z0 = rows.SectionProfilePoint(1, n);
        const foundation::TSectionPoint zg = rows.SectionProfilePoint(0, n);
        s.axisLevel = z0.elevation;
        s.groundAxisLevel = zg.elevation;
        out.push_back(std::move(s));
    }
    return out;
}

// The returned function keeps the bare pointer, so it must not outlive the vertices object. With
// no vertices it answers false and leaves point and normal as they were.
static TAxisPointFn footprintAxis(const alignment::IAxisVertices *vertices)
{
    return [vertices](double p, foundation::TRpoint &point, foundation::TRpoint &normal) {
        return vertices && vertices->PointAt(p, point, normal);
    };
}

void TFormPg_sez::butt_ingombriClick()
{
    if (Axis().kind == 0) {
        platform::dialogs::showWarning(this, TranslateText(QStringLiteral("Opzione prevista solo per gli Assi stradali, e Reti tecnologiche")));
        return;
    }
    // The run binds this same editor to the sections file and resets it to an empty name at the
    // end, which would pull the section from under an open dialog.
    if (sectionEditorVisible()) {
        platform::dialogs::showWarning(this,
                                       TranslateText(QStringLiteral("Per il calcolo degli ingombri chiudere prima il dialogo di modifica sezione")));
        return;
    }
    if (CurrentView() != vPlan) {
        ui->Lista_viste->setCurrentIndex(vPlan);
        Lista_visteChange();
    }
    runSheetCommand([this] {
        if (m_vertices) {
            const int style = m_vertices->DrawingStyle();
            m_vertices->SetDrawingStyle(3);
            // The style goes back when this block ends, also if RedrawAxis raises, so the change
            // to 3 covers the axis redraw and not the footprint computed after it.
            const auto restore = qScopeGuard([&] { m_vertices->SetDrawingStyle(style); });
            m_vertices->RedrawAxis(false);
        }
        ComputeFootprint();
    });
}

// Answers 1 when the footprint was completed and 0 otherwise, including for an axis kind other
// than 1 and 2.
int TFormPg_sez::ComputeFootprint()
{
    if (Axis().kind == 1)
        return DrawRoadFootprint() ? 1 : 0;
    if (Axis().kind == 2)
        return DrawNetworkFootprint() ? 1 : 0;
    return 0;
}

bool TFormPg_sez::DrawRoadFootprint()
{
    if (!m_cad || !m_sectionEditor)
        return false;
    TSectionEditor &editor = m_sectionEditor->Editor();
    TFootprintRun run(m_cad, &editor);
    run.hideCursor();
    EraseGroup(m_cad, m_footprintGroup);
    // Forgotten before the new block is requested, so a failure there does not leave the handle of
    // an erased group behind.
    m_footprintGroup = 0;
    const std::int32_t handle = run.openGroup(QStringLiteral("INGOMBROPLANIMETRICO"), kFootprintGroupLayer);
    if (handle <= 0)
        return false;
    // Kept before the sections are read: if reading or drawing fails halfway, the next run still
    // finds the partial group to erase.
    m_footprintGroup = handle;
    run.bindEditor(m_sectionsFile);
    const TFootprintResult result = RoadFootprint(readFootprintSections(m_rows, editor, nullptr), footprintAxis(m_vertices),
                                                  m_planTextSize, m_drawWalls);
    // Items are drawn before completeness is looked at, so an incomplete result still shows the
    // part that was computed.
    ReplayItems(m_cad, result.items);
    // Called here because the destructor would run only after the message box had been dismissed,
    // and would swallow a failure of these calls.
    run.finish();
    if (!result.complete) {
        foundation::ShowErrorMessage(result.message);
        return false;
    }
    return true;
}

bool TFormPg_sez::DrawNetworkFootprint()
{
    if (!m_cad)
        return false;
    // No editor is bound: the symbols come from StructureSymbol, so this works without the section
    // editor window.
    TFootprintRun run(m_cad, nullptr);
    EraseGroup(m_cad, m_footprintGroup);
    m_footprintGroup = 0;
    const std::int32_t handle = run.openGroup(QStringLiteral("INGOMBROPLANIMETRICO"), kFootprintGroupLayer);
    if (handle <= 0)
        return false;
    m_footprintGroup = handle;
    run.hideCursor();
    std::vector<TPlanSymbolAt> symbols;
    for (int n = 1; n <= m_rows.RowCount(); ++n) {
        // Built anew for each row, so nothing carries over from the previous section.
        alignment::TSimProfiloPlan s;
        StructureSymbol(n, s);
        symbols.push_back({s.progressive, s.planSymbol, s.description});
    }
    const TFootprintResult result = NetworkFootprint(symbols, footprintAxis(m_vertices), m_planTextSize);
    ReplayItems(m_cad, result.items);
    run.finish();
    if (!result.complete) {
        foundation::ShowErrorMessage(result.message);
        return false;
    }
    return true;
}

void TFormPg_sez::DrawPlanSymbol(const QString &symbol, const QString &value, const foundation::TRpoint &point,
                                 const foundation::TRpoint &direction, int layer)
{
    if (m_cad)
        ReplayItems(m_cad, {PlanSymbolItem(symbol, value, point, direction, layer, m_planTextSize)});
}

void TFormPg_sez::Butt_polilineaIngombroClick()
{
    DrawFootprintPolyline();
}

bool TFormPg_sez::DrawFootprintPolyline()
{
    if (Axis().kind == 1)
        return FootprintPolyline();
    if (Axis().kind == 2)
        return NetworkFootprintPolyline();
    return false;
}

bool TFormPg_sez::FootprintPolyline()
{
    // An outline needs at least two sections to run between.
    if (!m_cad || !m_sectionEditor || Axis().kind != 1 || m_rows.RowCount() < 2)
        return false;
    TSectionEditor &editor = m_sectionEditor->Editor();
    TFootprintRun run(m_cad, &editor);
    run.bindEditor(m_sectionsFile);
    run.hideCursor();
    std::vector<std::vector<foundation::TRpoint2D>> placed;
    for (int n = 1; n <= m_rows.RowCount(); ++n) {
        editor.SetSection(m_rows.SectionOfRow(n));
        editor.LoadLayers();
        std::vector<foundation::TRpoint2D> layer;
        // Here the east and north of the points are taken, the plan position, where
        // footprintLayerPoints takes progressive and elevation.
        if (foundation::TlistSezione *list = editor.LayerPlacedOnTrace(1)) {
            for (int i = 1; i <= list->count(); ++i) {
                foundation::TSectionPoint p;
                list->GetItem(i, p);
                layer.push_back({p.east, p.north});
            }
        }
        // Rows without the layer add an empty entry, so placed[n - 1] stays row n.
        placed.push_back(std::move(layer));
    }
    // Computed before the old outline is erased: if reading a section raises, the previous drawing
    // is still there.
    const std::vector<foundation::TRpoint2D> outline = FootprintOutline(placed);
    if (m_auxGroup > 0)
        EraseGroup(m_cad, m_auxGroup);
    m_auxGroup = 0;
    std::int32_t handle = 0;
    CadCheck(m_cad, m_cad->Nuova_polilinea(kFootprintOutlineLayer, 0, &handle), QStringLiteral("Nuova_polilinea"));
    {
        // The polyline is closed whatever call fails.
        const auto close = qScopeGuard([&] {
            std::int32_t closed = 0;
            // The guard runs this from a destructor, where an escaping exception would end the
            // program.
            try {
                CadCheck(m_cad, m_cad->Fine_polilinea(0, &closed), QStringLiteral("Fine_polilinea"));
            } catch (...) {
            }
        });
        std::vector<TDrawItem> lines;
        // The modulo joins the last point back to the first: with 4 points, i = 3 runs from
        // outline[3] to outline[0], 4 segments in all. A single point draws nothing instead of a
        // segment of no length.
        for (std::size_t i = 0; i < outline.size() && outline.size() > 1; ++i) {
            const foundation::TRpoint2D &a = outline[i];
            const foundation::TRpoint2D &b = outline[(i + 1) % outline.size()];
            TDrawItem d;
            d.x1 = a.x;
            d.y1 = a.y;
            d.x2 = b.x;
            d.y2 = b.y;
            d.layer = kFootprintOutlineLayer;
            lines.push_back(d);
        }
        ReplayItems(m_cad, lines);
    }
    if (handle > 0)
        m_auxGroup = handle;
    run.finish();
    return true;
}

void TFormPg_sez::ButtModello3dClick()
{
    if (Axis().kind != 1) {
        platform::dialogs::showWarning(this, TranslateText(QStringLiteral("Opzione prevista solo per gli Assi stradali")));
        return;
    }
    if (sectionEditorVisible()) {
        platform::dialogs::showWarning(this, TranslateText(QStringLiteral("Per la genreazione 3D chiudere prima il dialogo di modifica sezione")));
        return;
    }
    showSheetView(vModel3D);
    newDrawing(foundation::ProgramDataFile(QStringLiteral(".DIS")));
    ClearDrawnGroups();
    runSheetCommand([this] {
        // The result is not looked at, so the zoom also follows a model that stopped with a
        // message; an exception skips it.
        BuildRoadModel3D();
        if (m_cad)
            CadCheck(m_cad, m_cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
    });
}

bool TFormPg_sez::BuildRoadModel3D()
{
    if (Axis().kind != 1 || !m_cad || !m_sectionEditor)
        return false;
    TSectionEditor &editor = m_sectionEditor->Editor();
    TFootprintRun run(m_cad, &editor);
    run.hideCursor();
    run.openGroup(QStringLiteral("MODELLO3D_STRADA"), kFootprintGroupLayer);
    run.bindEditor(m_sectionsFile);
    const TModelResult model = RoadModel3D(readFootprintSections(m_rows, editor, ui->ProgressBar1), footprintAxis(m_vertices));
    for (std::size_t i = 0; i < model.axisPoints.size(); ++i) {
        const foundation::TRpoint &p = model.axisPoints[i];
        // The server's points are numbered from 1: with 5 axis points, axisPoints[0] goes to 1 and
        // axisPoints[4] to 5. The spline call further down passes only their count, so they must
        // be set before it.
        CadCheck(m_cad, m_cad->set_punto(p.x, p.y, p.z, static_cast<std::int32_t>(i + 1)), QStringLiteral("set_punto"));
    }
    ReplayItems(m_cad, model.items);
    if (!model.complete) {
        run.finish();
        // Sections not mounted raise, leaving the report to the caller; other incomplete results
        // are told here and answered with false. Either way the group is already closed and the
        // cursor back.
        if (model.notMounted)
            throw foundation::ETerravox(model.message);
        foundation::ShowErrorMessage(model.message);
        return false;
    }
    // The axis line comes after the closed group, as a block of its own.
    run.finish();
    std::int32_t line = 0;
    CadCheck(m_cad,
             m_cad->traccia_Spline_Fitting(0, false, static_cast<std::int32_t>(model.axisPoints.size()), 1, 0.0, kModelAxisLayer, QString(), 0.0,
                                           true, 0, &line),
             QStringLiteral("traccia_Spline_Fitting"));
    // The handle stays 0 when no line was made, and then there is nothing to select.
    if (line > 0) {
        std::int32_t selected = 0;
        CadCheck(m_cad, m_cad->seleziona_Gruppo_da_Testa(line, &selected), QStringLiteral("seleziona_Gruppo_da_Testa"));
    }
    return true;
}

} // namespace sections
