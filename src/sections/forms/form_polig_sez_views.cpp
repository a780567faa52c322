// The views of the sections window of an axis: the owner-drawn view and generation lists, the
// grid's heading with the marks of the columns picked in the CAD window, the double clicks of
// the views that draw sheets, and the section editor opened on a row with its related sections.
#include "sections/forms/form_polig_sez.h"

#include "ui_form_polig_sez.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/icons.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/SectionsCad.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <functional>
#include <iterator>

namespace sections {

using drawing::TranslateText;
using foundation::TSectionRecord;

namespace {

bool isStandardTemplateOf(const TSectionRecord &r)
{
    return r.TemplateFamily.trimmed().compare(QStringLiteral("STANDARD"), Qt::CaseInsensitive) == 0 && r.TemplateNumber > 0;
}

// The heading's mark of a column whose value a click in the CAD window gives: a small crosshair.
const QPixmap &pickMark(int side)
{
    static QPixmap mark;
    if (mark.isNull() || mark.height() != side) {
        mark = QPixmap(side, side);
        mark.fill(Qt::transparent);
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 96, 192), 1.5));
        const double c = side / 2.0;
        p.drawEllipse(QPointF(c, c), c * 0.55, c * 0.55);
        p.drawLine(QPointF(c, 1), QPointF(c, side - 1));
        p.drawLine(QPointF(1, c), QPointF(side - 1, c));
    }
    return mark;
}

// The grid's heading row: the window paints the cells it marks, the grid's translated heading
// the others.
class TPolSezHeading : public QHeaderView
{
public:
    TPolSezHeading(foundation::TStringGrid *grid, std::function<bool(QPainter &, int, const QRect &)> paint)
        : QHeaderView(Qt::Horizontal, grid), m_grid(grid), m_paint(std::move(paint))
    {
        setSectionsClickable(true);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (m_paint && m_paint(*painter, logicalIndex, rect))
            return;
        foundation::DrawTranslatedCell(*painter, *m_grid, logicalIndex, 0, rect);
    }

private:
    foundation::TStringGrid *m_grid;
    std::function<bool(QPainter &, int, const QRect &)> m_paint;
};

} // namespace

void TFormPg_sez::setUpViewLists()
{
    // Each item shows the image of its index before its text.
    static const char *const viewIcons[] = {"tvx-plan-drawing",  "tvx-profile-drawing",        "tvx-cross-section",
                                            "tvx-model-3d",      "tvx-cross-section-drawing", "tvx-section-drawing",
                                            "tvx-section-areas"};
    for (int i = 0; i < ui->Lista_viste->count() && i < static_cast<int>(std::size(viewIcons)); ++i)
        ui->Lista_viste->setItemIcon(i, platform::icons::ThemeIcon(QString::fromLatin1(viewIcons[i])));
    static const char *const modeIcons[] = {"tvx-alignment", "tvx-cross-section", "tvx-offsets"};
    for (int i = 0; i < ui->listaGeneraSezioni->count() && i < static_cast<int>(std::size(modeIcons)); ++i)
        ui->listaGeneraSezioni->setItemIcon(i, platform::icons::ThemeIcon(QString::fromLatin1(modeIcons[i])));
    ui->gridpolsez->setHorizontalHeader(new TPolSezHeading(
        ui->gridpolsez, [this](QPainter &painter, int column, const QRect &rect) { return gridpolsezDrawCell(painter, column, rect); }));
}

bool TFormPg_sez::HeadingHasPickImage(int view, int column)
{
    // The columns a double click fills from the CAD window: name to the ends in plan, name and
    // progressive in the profile, only the name in the views that open or draw sections.
    if (view == vPlan)
        return column >= kAxColName && column <= kAxColRight;
    if (view == vProfile)
        return column == kAxColName || column == kAxColProgressive;
    return column == kAxColName;
}

bool TFormPg_sez::gridpolsezDrawCell(QPainter &painter, int column, const QRect &rect) const
{
    if (!HeadingHasPickImage(CurrentView(), column))
        return false;
    painter.save();
    painter.fillRect(rect, ui->gridpolsez->palette().button());
    const int side = std::max(8, std::min(rect.height() - 4, 16));
    const QPixmap &mark = pickMark(side);
    painter.drawPixmap(rect.left() + 2, rect.top() + (rect.height() - side) / 2, mark);
    painter.setPen(ui->gridpolsez->palette().buttonText().color());
    painter.setFont(ui->gridpolsez->font());
    painter.drawText(rect.adjusted(side + 5, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     TranslateText(ui->gridpolsez->Cells(column, 0)));
    painter.restore();
    return true;
}

void TFormPg_sez::sheetViewDoubleClick(int view)
{
    switch (view) {
    case vSectionEdit:
        ui->butt_mod_sezione->click();
        break;
    case vExecutive:
        ui->butt_disegnaSezioniTrasversali->click();
        break;
    case vCorrelated:
        ui->butt_disegnaSezioniCorrelate->click();
        break;
    case vAreas:
        ui->butt_disegnaSezioniTrasversaliAree->click();
        break;
    default: // the 3D model: nothing
        break;
    }
}

void TFormPg_sez::butt_mod_sezioneClick()
{
    OpenSectionEditor(CurrentRow());
}

void TFormPg_sez::selectEditedSection()
{
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        if (m_rows.CodeOfRow(n) == m_sectionEditor->GetSection().Code) {
            SelectRow(n);
            return;
        }
}

void TFormPg_sez::OpenSectionEditor(int row)
{
    if (!m_sectionEditor || !m_sectionsList)
        return;
    TFormMODSEZ &editor = *m_sectionEditor;
    // Annulla at the section in hand keeps it in the editor, the grid back on its row.
    if (!editor.LetSectionGo([this] { selectEditedSection(); }))
        return;
    m_returnRow = row;
    newDrawing(foundation::ProgramDataFile(QStringLiteral(".DIS")));
    SyncLayerMenu();
    const int listRow = m_rows.ListRow(row);
    if (row <= 0 || listRow == 0)
        return;
    {
        const QSignalBlocker block(ui->Lista_viste);
        ui->Lista_viste->setCurrentIndex(vSectionEdit);
        m_shownView = vSectionEdit;
    }
    int left = 0, parent = 0, right = 0;
    if (!RelatedSections(row, left, parent, right))
        return;
    TSectionsList &list = m_sectionsList->List();
    const TSectionRecord section = list.GetSectionRow(listRow);

    // The related sections first, each drawn in the section's frame; a child's frame is kept for
    // the clipping box of a master.
    TMasterFrame leftFrame, rightFrame;
    auto drawRelated = [&](int relatedRow, TMasterFrame *frame) {
        editor.ResetForFile(m_sectionsFile, true, false);
        editor.Editor().SetDrawModes(true, false);
        const TSectionRecord related = list.GetSectionRow(relatedRow);
        if (isStandardTemplateOf(related))
            editor.SetTemplateArchive(m_roadTemplates);
        editor.LoadSection(related);
        editor.Editor().ReferToMasterSection(section);
        editor.RedrawAll(true);
        if (frame)
            *frame = editor.Editor().GetMasterFrame();
    };
    if (left > 0)
        drawRelated(left, &leftFrame);
    if (right > 0)
        drawRelated(right, &rightFrame);
    if (parent > 0)
        drawRelated(parent, nullptr);

    editor.ResetForFile(m_sectionsFile, false, false);
    // Only a master (a section without a parent) clips against its children's frames.
    if (parent == 0)
        editor.SetRelatedFrames(leftFrame, rightFrame);
    if (isStandardTemplateOf(section))
        editor.SetTemplateArchive(m_roadTemplates);
    editor.LoadSection(section);
    editor.show();
    editor.RedrawAll(true);
}

} // namespace sections
