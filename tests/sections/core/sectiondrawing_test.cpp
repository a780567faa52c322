// What the section editor and the sections list draw, as item lists.
#include "sections/core/SectionDrawing.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"
#include "sections_fixture.h"

#include <gtest/gtest.h>

// Lists compared as text, so a failure shows the lines.
static std::string joined(const QStringList &l) { return l.join(u'\n').toStdString(); }

using foundation::TSectionPoint;
using foundation::TSectionRecord;
using namespace sections;
using sectionstest::TProject;

namespace {

// One line per item, as the CAD calls would carry them.
QStringList printed(const TGroupDrawing &g)
{
    QStringList out;
    // Ten significant digits hide the rounding tails of computed coordinates. Zero is handled
    // apart because a negative zero would print as "-0" and fail the comparison.
    auto n = [](double v) { return v == 0 ? QStringLiteral("0") : QString::number(v, 'g', 10); };
    for (const TDrawItem &d : g.items) {
        switch (d.kind) {
        case TDrawKind::Line:
            // The layer takes its own arg call because the form with several arguments accepts
            // only strings; it fills the one place marker still left.
            out << QStringLiteral("line %1 %2 %3 %4 L%5").arg(n(d.x1), n(d.y1), n(d.x2), n(d.y2)).arg(d.layer);
            break;
        case TDrawKind::Text:
            out << QStringLiteral("text %1 %2 \"%3\" h%4 r%5 L%6").arg(n(d.x1), n(d.y1), d.text, n(d.size), n(d.rotation)).arg(d.layer);
            break;
        case TDrawKind::Node:
            out << QStringLiteral("node %1 %2 #%3 L%4").arg(n(d.x1), n(d.y1)).arg(d.number).arg(d.layer);
            break;
        case TDrawKind::Circle:
            out << QStringLiteral("circle %1 %2 r%3 L%4").arg(n(d.x1), n(d.y1), n(d.size)).arg(d.layer);
            break;
        default: // a kind these sheets never draw: shown, so that a comparison fails on it
            out << QStringLiteral("kind %1 L%2").arg(int(d.kind)).arg(d.layer);
            break;
        }
    }
    return out;
}

// The project is declared before the editor, so it is destroyed after it, and the editor can still
// let go of its file while the project exists.
struct TEditorFixture {
    TProject project;
    TSectionEditor editor;
    // An empty axis makes a free section. The order matters: LoadLayers takes the layer ticked in
    // the menu, here TERRENO, and the section set just before it.
    explicit TEditorFixture(const QString &axis)
    {
        editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, 0);
        editor.ResetForFile(project.sez, true, false);
        TSectionRecord r;
        r.Number = 1;
        r.Code = 3;
        r.Name = QStringLiteral("S3");
        r.Axis = axis;
        editor.SetSection(r);
        editor.LoadLayers();
    }
};

} // namespace

TEST(LayersDrawing, WithoutPointsTheReferenceArrowAndTitleUseTheDefaultExtent)
{
    TEditorFixture f{QString()};
    const TGroupDrawing g = LayersDrawing(f.editor);
    EXPECT_EQ(g.name, QStringLiteral("TERRENO_TOPOG"));
    // A is the width of the extent over 40: 100 / 40 = 2.5. It sets the text height, and half of
    // it the arrow's arms. The upper ends lie 5% further out: 50 becomes 52.5 and 5 becomes 5.25.
    // The title starts 2A above the arrow, at 10.25, and an empty axis leaves its leading slash.
    EXPECT_EQ(g.layer, 12);
    // Free section: the reference is at the left end of the extent -50..50 x 0..5; A = 2.5.
    EXPECT_EQ(joined(printed(g)), joined({
                              QStringLiteral("line -50 0 52.5 0 L16"),
                              QStringLiteral("line -50 0 -50 5.25 L44"),
                              QStringLiteral("line -50 5.25 -51.25 4 L16"),
                              QStringLiteral("line -50 5.25 -48.75 4 L16"),
                              QStringLiteral("text -50 10.25 \"/S3 / TERRENO\" h2.5 r90 L16"),
                          }));
}

TEST(LayersDrawing, PointsOtherLayersMasterLineAndClippingMarks)
{
    TEditorFixture f(QStringLiteral("A1"));
    // The rows must exist before they are written, since a write to a row outside the count is
    // ignored.
    f.editor.SetPointRowCount(2);
    f.editor.WritePointRow(1, 1, QStringLiteral("P1"), -10, 100);
    f.editor.WritePointRow(2, 2, QStringLiteral("P2"), 30, 104);
    // These points go straight into the list of PROGETTO, which is not the current layer, so it is
    // drawn as lines without nodes.
    for (auto [x, z] : {std::pair{-20.0, 98.0}, std::pair{0.0, 99.0}, std::pair{20.0, 98.0}}) {
        TSectionPoint p;
        p.progressive = x;
        p.elevation = z;
        f.editor.StoredLayerList(1)->AddItem(p);
    }
    // Clipped on both sides: the project layer is trimmed in its list, not at drawing time.
    f.editor.SetClipping(TClipping{3, -16.0, 24.0});
    // The trim at -16 interpolates between (-20, 98) and (0, 99): 98 + 4/20 = 98.2. The current
    // layer is not trimmed, so its point at 30 stays beyond the mark at 24. A = 46 / 40 = 1.15.
    // The upright lines run from 98 x 0.95 = 93.1 to 104 x 1.05 = 109.2, and the base line ends at
    // 30 x 1.05 = 31.5. Each cross is centred on the top of its mark with arms of A/2 = 0.575.
    const TGroupDrawing g = LayersDrawing(f.editor);
    // Extent x -16..30, y 98..104: A = 1.15; the reference of a section of an axis is 0.
    EXPECT_EQ(joined(printed(g)), joined({
                              QStringLiteral("node -10 100 #1 L16"),
                              QStringLiteral("line -10 100 30 104 L23"),
                              QStringLiteral("node 30 104 #2 L16"),
                              QStringLiteral("line -16 98.2 0 99 L35"),
                              QStringLiteral("line 0 99 20 98 L35"),
                              QStringLiteral("line -16 98 31.5 98 L16"),
                              QStringLiteral("line 0 93.1 0 109.2 L44"),
                              QStringLiteral("line 0 109.2 -0.575 108.625 L16"),
                              QStringLiteral("line 0 109.2 0.575 108.625 L16"),
                              QStringLiteral("text 0 111.5 \"A1/S3 / TERRENO\" h1.15 r90 L16"),
                              QStringLiteral("line -16 93.1 -16 109.2 L19"),
                              QStringLiteral("line -16.575 109.775 -15.425 108.625 L14"),
                              QStringLiteral("line -15.425 109.775 -16.575 108.625 L14"),
                              QStringLiteral("line 24 93.1 24 109.2 L19"),
                              QStringLiteral("line 23.425 109.775 24.575 108.625 L14"),
                              QStringLiteral("line 24.575 109.775 23.425 108.625 L14"),
                          }));
}

TEST(TraceDrawing, ASectionOfAnAxisDrawsTheLinksToItsChildrenThenItsNameAcrossTheTrace)
{
    TProject p;
    TSectionsList list;
    list.ResetForFile(p.sez, false);
    list.LoadSections();
    for (int i = 0; i < 3; ++i)
        list.AppendSection();
    // Starts from the row's own record, so that the fields not set here keep what the list gave
    // them. Each trace runs from (0, n) to (10, n), and Origin 5 puts its axis point at (5, n),
    // where the links start and end.
    auto put = [&](int row, double n, const QString &axis) {
        TSectionRecord r = list.GetSectionRow(row);
        r.Name = QStringLiteral("S") + QString::number(row);
        r.E1 = 0;
        r.N1 = n;
        r.E2 = 10;
        r.N2 = n;
        r.Origin = 5;
        r.Axis = axis;
        list.SetSectionRow(row, r);
    };
    put(1, 0, QStringLiteral("A1"));
    // The two children lie on another axis, 10 above and 10 below the parent, so each link has its
    // own direction and the expected lines also show their order.
    put(2, 10, QStringLiteral("A2"));
    put(3, -10, QStringLiteral("A2"));
    list.LinkChildSections(1, 2, 3);
    // The 2.0 comes out as the height of the name and the 12 as the layer of name and trace, while
    // the links stay on layer 1. The trace runs along E, so a name across it is turned by 90
    // degrees.
    const TGroupDrawing g = TraceDrawing(list, list.GetSectionRow(1), 2.0, 12);
    EXPECT_EQ(g.name, QStringLiteral("SEZIONE_TOPOG"));
    EXPECT_EQ(joined(printed(g)), joined({
                              QStringLiteral("line 5 0 5 10 L1"),
                              QStringLiteral("line 5 0 5 -10 L1"),
                              QStringLiteral("text 0 0 \"S1\" h2 r90 L12"),
                              QStringLiteral("line 0 0 10 0 L12"),
                          }));
}
