// 3D faces made from the selection with the 3D bar's buttons: a fan of triangles from the
// selected lines to one point, and an extrusion of lines and faces along a vector. Driven as a
// user does: the button, clicks on the drawing to select, the points typed on the command line.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/cadwindow_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace kelvast;
using namespace drawing;

namespace {

class CadSurfaces3D : public cadwindowtest::CadWindowTest
{
protected:
    void SetUp() override
    {
        refocus = false;
        CadWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // A closed square of four lines, 20 wide, on layer 1.
        const TRpoint c[] = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(form->DrawLine(c[i], c[(i + 1) % 4], 1, true));
            sides.push_back(form->Engine().Entities->LastIndex());
        }
        form->Engine().Redraw(true);
    }
    void clickButton(const char *name)
    {
        auto *b = form->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A click on the middle of each side of the square.
    void pickSides()
    {
        for (const auto &[x, y] : {std::pair{10.0, 0.0}, {20.0, 10.0}, {10.0, 20.0}, {0.0, 10.0}})
            click(x, y);
    }
    const TEntityRecord &at(int32_t i) const { return *form->Engine().Entities->RecordAt(i); }
    std::vector<TEntityRecord> live(int type) const
    {
        std::vector<TEntityRecord> out;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == type)
                out.push_back(*r);
        return out;
    }
    std::vector<int32_t> sides;
};

bool samePoint(const TRpoint &a, const TRpoint &b)
{
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.z - b.z) < 1e-9;
}

} // namespace

TEST_F(CadSurfaces3D, PolygonSurfaceTurnsEachSelectedLineIntoATriangleToThePointInPlace)
{
    // Nothing selected: the button asks for a selection first.
    clickButton("Poligono_butt");
    EXPECT_TRUE(printed(QStringLiteral("Command:SUPPOL")));
    EXPECT_EQ(shown(), QStringLiteral("Seleziona oggetti :"));
    pickSides();
    EXPECT_EQ(form->Engine().Selection[0], 4);
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Centroide della superficie :"));
    const int32_t countBefore = form->Engine().Entities->Count();
    typeLine(QStringLiteral("10,10,5"));

    // A pyramid: every side now a triangle from its two ends to the apex, at the side's own index.
    EXPECT_EQ(form->Engine().Entities->Count(), countBefore);
    EXPECT_TRUE(live(etLine).empty());
    const TRpoint apex{10, 10, 5};
    const TRpoint c[] = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TEntityRecord &f = at(sides[static_cast<size_t>(i)]);
        ASSERT_EQ(f.type(), etShape);
        EXPECT_EQ(f.layer(), 1);
        EXPECT_EQ(f.flags() & (kShapeFace | kShapeSolid), kShapeFace);
        EXPECT_TRUE(samePoint(f.p1(), c[i]));
        EXPECT_TRUE(samePoint(f.p2(), c[(i + 1) % 4]));
        EXPECT_TRUE(samePoint(f.p3(), apex));
    }
    EXPECT_EQ(form->Engine().Selection[0], 0);
    EXPECT_EQ(form->InputActive(), 0);

    // One undo gives the square back.
    typeLine(QStringLiteral("u"));
    EXPECT_EQ(live(etLine).size(), 4u);
    EXPECT_TRUE(live(etShape).empty());
}

TEST_F(CadSurfaces3D, ExtrusionSweepsLinesAndVisibleFaceEdgesAndEscLeavesTheDrawing)
{
    // A triangular face beside the square with two visible edges (1-2 and 3-1; a triangle's third
    // corner is repeated as its fourth, so 3-1 is its edge 3-4).
    TEntityRecord tri;
    form->Engine().AddFace3({40, 0, 0}, {50, 0, 0}, {40, 10, 0}, 2, false, true, tri);
    tri = at(form->Engine().Entities->LastIndex());
    tri.setFlags(kShapeFace | kShapeEdge12 | kShapeEdge34);
    form->Engine().PutRecord(tri, form->Engine().Entities->LastIndex());
    form->Engine().Redraw(true);

    // Selected first with clicks on the drawing, then the button.
    pickSides();
    click(45, 0);
    ASSERT_EQ(form->Engine().Selection[0], 5);
    clickButton("Estrudi_butt");
    EXPECT_TRUE(printed(QStringLiteral("Command:SUPESTRUDI")));
    EXPECT_EQ(shown(), QStringLiteral("Origine vettore estrusione :"));
    // Esc before the vector changes nothing.
    press(Qt::Key_Escape);
    EXPECT_EQ(live(etLine).size(), 4u);
    EXPECT_EQ(live(etShape).size(), 1u);

    clickButton("AnnullaSelbut");
    pickSides();
    click(45, 0);
    clickButton("Estrudi_butt");
    typeLine(QStringLiteral("0,0,0"));
    EXPECT_EQ(shown(), QStringLiteral("Estremo vettore estrusione :"));
    typeLine(QStringLiteral("0,0,10"));

    // Four walls for the lines; for the face its copy, one wall per visible edge and the face
    // raised by the vector. The lines and the original face are gone.
    EXPECT_TRUE(live(etLine).empty());
    const std::vector<TEntityRecord> faces = live(etShape);
    ASSERT_EQ(faces.size(), 4u + 1u + 2u + 1u);
    const TRpoint up{0, 0, 10};
    auto raised = [&](const TRpoint &p) { return TRpoint{p.x + up.x, p.y + up.y, p.z + up.z}; };
    auto hasWall = [&](const TRpoint &a, const TRpoint &b) {
        return std::any_of(faces.begin(), faces.end(), [&](const TEntityRecord &f) {
            return samePoint(f.p1(), a) && samePoint(f.p2(), b) && samePoint(f.p3(), raised(b)) &&
                   samePoint(f.p4(), raised(a));
        });
    };
    const TRpoint c[] = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(hasWall(c[i], c[(i + 1) % 4])) << i;
    EXPECT_TRUE(hasWall({40, 0, 0}, {50, 0, 0}));
    EXPECT_TRUE(hasWall({40, 10, 0}, {40, 0, 0}));
    EXPECT_FALSE(hasWall({50, 0, 0}, {40, 10, 0})) << "a hidden edge makes no wall";
    const auto top = std::count_if(faces.begin(), faces.end(), [&](const TEntityRecord &f) {
        return samePoint(f.p1(), {40, 0, 10}) && samePoint(f.p2(), {50, 0, 10}) && samePoint(f.p3(), {40, 10, 10});
    });
    const auto bottom = std::count_if(faces.begin(), faces.end(), [&](const TEntityRecord &f) {
        return samePoint(f.p1(), {40, 0, 0}) && samePoint(f.p2(), {50, 0, 0}) && samePoint(f.p3(), {40, 10, 0});
    });
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, 1);
    EXPECT_EQ(form->Engine().Selection[0], 0);

    // One undo gives the lines and the face back and takes the new faces away.
    typeLine(QStringLiteral("u"));
    EXPECT_EQ(live(etLine).size(), 4u);
    EXPECT_EQ(live(etShape).size(), 1u);
}
