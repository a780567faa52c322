// The vertex editor's listing of its axis and the clothoid design of a vertex.
#include "alignment/forms/FormVertici.h"

#include "foundation/widgets/DialogoTabulati.h"

namespace alignment {

// The result points into the form: it holds the address of m_table and a lambda bound to this. It
// must not outlive the form, and the callers here use it up within one statement.
TAxisListingSource TFormVertici::listingSource() const
{
    TAxisListingSource s;
    s.axis = m_axis;
    s.table = &m_table;
    s.vertexPoint = [this](int row) { return VertexPoint(row); };
    s.attributes = m_attributes;
    s.step = m_settings.passoPlanTraccia;
    s.path = m_path;
    return s;
}

void TFormVertici::StoreAxisListing()
{
    // A hidden form files no listing and reports nothing to the caller.
    if (!isVisible())
        return;
    foundation::TDialogoTabulati archive(this);
    archive.SetProject(m_fileName);
    archive.StoreDocument(AxisListingTitle(m_axis.name), AxisListingLines(listingSource()));
}

QString TFormVertici::PlanimetricChecksText() const
{
    // The qualifier is needed: unqualified, the name would find this member, which hides the free
    // function.
    return alignment::PlanimetricChecksText(listingSource());
}

bool TFormVertici::BuildClothoidDesign(const TVertexRecord &vertex, EClothoidSide side, TClothoidDesign &design) const
{
    return alignment::BuildClothoidDesign(listingSource(), vertex, side, design);
}

} // namespace alignment
