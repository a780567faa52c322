// The grade lines editor and the sections of its axis: levels written into the sections, the
// master levels of parent sections and new sections made from the profile.
#include "alignment/forms/FormMODLIV.h"
#include "foundation/widgets/GridEditor.h"

#include "ui_FormMODLIV.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/winmsg.h"

#include <QCoreApplication>

namespace alignment {

namespace dialogs = platform::dialogs;

namespace {
// Moves levels and new sections between the grade lines editor and the sections of its axis,
// reached through m_sections. Levels of the current grade line are computed at each section's
// progressive and saved into the sections; in the other direction, levels of parent sections
// become the master list that the profile shows. New sections come from selected vertices or from
// a pick in the profile, and both ways end in InsertSection, which rebuilds the ground. The
// commands first require two existing sections, and the callers refresh the drawing after
// inserting.
constexpr int kPointCode = 252;

QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

} // namespace

// Section rows run from 1 to GridRowCount() - 1, as row 0 is the header. z is 0 whenever the row,
// the sections or the grade line are missing, and also on the ground layer, so callers must go by
// the result and not by z. The level includes the vertical curves.
bool TFormMODLIV::GradeLevelAtSection(int n, double &z) const
{
    z = 0;
    if (!m_sections || n < 1 || n >= m_sections->GridRowCount())
        return false;
    const foundation::TlistSezione *line = layerList(CurrentLayerIndex());
    if (!line || CurrentLayerIndex() == 0)
        return false;
    // The section's own progressive: the sorted ground profile need not follow the rows (two
    // sections may share a progressive, rows may be out of order).
    foundation::TSectionPoint section;
    m_sections->SectionProfilePoint(0, n, section);
    return line->ElevationWithCurvesAt(z, section.progressive);
}

void TFormMODLIV::WriteLevelsToSections()
{
    if (!m_sections)
        return;
    // Levels written on the ground layer would replace the surveyed ground.
    if (refuseGroundLayer())
        return;
    const int layer = CurrentLayerIndex();
    for (int n = 1; n < m_sections->GridRowCount(); ++n) {
        double z = 0;
        if (GradeLevelAtSection(n, z))
            m_sections->SetSectionLevel(layer, n, true, z);
        else
            m_sections->SetSectionLevel(layer, n, false, 0);
    }
    // Saved once, after all the rows have been written.
    m_sections->SaveAll();
}

void TFormMODLIV::BuildMasterLevels()
{
    m_master.ClearAll();
    if (!m_sections)
        return;
    const int layer = CurrentLayerIndex();
    for (int n = 1; n < m_sections->GridRowCount(); ++n) {
        foundation::TSectionPoint p;
        m_sections->SectionProfilePoint(0, n, p);
        // A section with no parent still adds an item, but unflagged, and the profile drawing
        // passes over it.
        p.flag = 0;
        const double progressive = p.progressive;
        int left = 0, parent = 0, right = 0;
        if (m_sections->RelatedSections(n, left, parent, right) && parent > 0) {
            // The parent's point replaces the whole of p, its progressive included, so the
            // section's own is put back: a section at 250 whose parent lies at 1200 on its axis
            // gives the parent's level at 250.
            m_sections->ListRowProfilePoint(layer, parent, p);
            p.progressive = progressive;
        }
        m_master.AddItem(p);
    }
}

bool TFormMODLIV::needTwoSections()
{
    // The header counts as a row, so two sections make 3. New sections are interpolated, which
    // takes one at the start and one at the end of the path.
    if (m_sections && m_sections->GridRowCount() >= 3)
        return true;
    const QString crlf = QStringLiteral("\r\n");
    dialogs::showError(this, tx("Per inserire le sezioni in questa fase") + crlf + tx("devono essere state definite in") + crlf +
                                 tx("planimetria almeno i picchetti di sezione") + crlf + tx("di inizio e fine percorso"));
    return false;
}

void TFormMODLIV::Verticilivellette1Click()
{
    if (!needTwoSections())
        return;
    if (!m_sezioni->isChecked()) {
        // The selection decides which vertices get a section, so it is saved before the refresh
        // and set again after it.
        const QList<QTableWidgetSelectionRange> keep = ui->gridMODSEZ->selectedRanges();
        m_sezioni->setChecked(true);
        Refresh(false);
        ui->gridMODSEZ->clearSelection();
        for (const QTableWidgetSelectionRange &r : keep)
            ui->gridMODSEZ->setRangeSelected(r, true);
    }
    platform::winmsg::letMessagesThrough();
    SectionsAtSelectedVertices();
}

// Makes one section for each vertex from the top to the bottom of the first selected block, or for
// the current vertex when nothing is selected; further blocks are ignored. Does nothing when the
// current row holds no vertex.
void TFormMODLIV::SectionsAtSelectedVertices()
{
    ui->new_butt->setChecked(false);
    StopPointInput();
    const int current = currentRow();
    if (current < 1 || current > VertexCount())
        return;
    int top = current, bottom = current;
    const QList<QTableWidgetSelectionRange> ranges = ui->gridMODSEZ->selectedRanges();
    if (!ranges.isEmpty()) {
        // Grid widget rows count from 0 and vertices from 1: selected rows 2 to 4 are vertices 3
        // to 5.
        top = ranges.first().topRow() + 1;
        bottom = ranges.first().bottomRow() + 1;
    }
    for (int r = top; r <= bottom; ++r)
        SectionAtVertex(r);
    Refresh(false);
    dialogs::showMessage(this, tx("Le quote in asse delle sezioni generate sono state interpolate.") + QStringLiteral("\r\n") +
                                   tx("Se necessario devono essere ricalcolate dal DTM o dalle livellette"));
}

void TFormMODLIV::SectionAtVertex(int r)
{
    // The section is named after the vertex number. The level 0 is only a filler: the false before
    // it says that no ground level is given.
    InsertSection(false, QString::number(r), tx("Picchetto") + u':' + CurrentLayerName(), 0, GetVertexRow(r).progressive);
}

void TFormMODLIV::Pickprogressiva1Click()
{
    if (!needTwoSections())
        return;
    if (!m_sezioni->isChecked()) {
        m_sezioni->setChecked(true);
        Refresh(false);
        platform::winmsg::letMessagesThrough();
    }
    dialogs::showMessage(this, tx("Attenzione le quote in asse delle sezioni generate saranno interpolate.") +
                                   tx("Se necessario devono essere ricalcolate dal DTM o dalle livellette") + QStringLiteral("\r\n") +
                                   tx("Premere il bottone per attivare l inserimento delle sezioni"));
    StartSectionPick();
}

void TFormMODLIV::StartSectionPick()
{
    ui->new_butt->setChecked(false);
    // Any input under way is stopped and blank rows are removed before the mode and code of this
    // pick are set, so that the clean-up cannot undo them.
    StopPointInput();
    RemoveBlankRows();
    m_received = 0;
    m_inputMode = 2;
    m_inputCode = kPointCode;
    if (m_cad)
        m_editor->StartCommandInput(-1, 0, 10000, kPointCode, tx("NUOVA SEZIONE"), tx("Progressiva nuova sezione"));
}

void TFormMODLIV::SectionAtPick(double x, double y)
{
    // The abscissa of the pick is the progressive and goes last; the ordinate goes in the level's
    // place.
    InsertSection(false, QStringLiteral("TEMP"), tx("Sezione generata dal profilo"), y, x);
    Refresh(false);
}

// Returns false, after an error box giving the progressive, when there are no sections or the
// insertion is refused. On success the ground is rebuilt here but the profile is not redrawn: that
// is left to the callers, so a run over many vertices redraws once.
bool TFormMODLIV::InsertSection(bool hasGroundLevel, const QString &name, const QString &comment, double groundLevel,
                                double progressive)
{
    if (m_sections && m_sections->InsertSectionAt(name, comment, groundLevel, hasGroundLevel, progressive)) {
        // The new section reaches the sections file with the grade line's save.
        m_sectionsAdded = true;
        rebuildGround();
        return true;
    }
    dialogs::showError(this, tx("Progr:") + foundation::FloatToText3(progressive) + QStringLiteral("  ") +
                                 tx("Sezione già esistente o non interpolabile"));
    return false;
}

} // namespace alignment
