// The speed diagram of an axis drawn through the real CAD server module, created by class
// identifier as the program does, and the symbol it names in the shipped symbol library.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/SpeedDiagram.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/cadMemlist.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/gui/kelvastmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

using namespace alignment;
using platform::TComPtr;

namespace {
// Path without extension; the tests append .DIS for the drawing template and .SIM for the symbol
// library.
const QString kShipped = QStringLiteral(TVX_TESTS_DIR "/../data/terravox");

// Indexes run from 0 without gaps as far as this count goes: the first one refused is the result,
// so an empty drawing gives 0. The cap bounds the loop if the server never refuses.
int32_t recordCount(kelvast::IComKelvast *cad)
{
    int32_t h = 0, n = 0;
    while (cad->Da_Indice_A_Mem(n, &h) == platform::S_OK && n < 100000)
        ++n;
    return n;
}
} // namespace

TEST(SpeedDiagramThroughTheModule, TheDiagramIsOneGroupOfTheNewDrawing)
{
    TComPtr<kelvast::IComKelvast> cad;
    ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
    {
        QWidget host;
        host.resize(800, 600);
        host.show();
        kelvast::THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(&host), false, &window), platform::S_OK);

        // Each element starts where the previous one ends: 300 of straight, then an arc of 300 x
        // 0.5 = 150 up to 450, a straight of 400 up to 850, an arc of 500 x 0.4 = 200 up to 1050.
        // Changing a length or angle means moving the later starts too.
        TPercors path;
        path.Add(new Trettifilo(0, 0, 300, 0, 0, 80, 2.5, 2.5, 0));
        path.Add(new TArco(2, 0, 0, 0, 0, 0, 0, 0, 0, 300, 0, 0.5, 300, 80, 0, 2.5, 2.5));
        path.Add(new Trettifilo(0, 0, 400, 0, 450, 80, 2.5, 2.5, 0));
        path.Add(new TArco(3, 0, 0, 0, 0, 0, 0, 0, 0, 500, 0, 0.4, 850, 100, 0, 2.5, 2.5));
        path.Add(new Trettifilo(0, 0, 300, 0, 1050, 100, 2.5, 2.5, 0));
        TSpeedDiagramSettings s;
        s.vMax = 100;
        s.vMin = s.vIniz = s.vFin = 60;
        TSpeedDiagram(cad.get(), path, s).Draw(kShipped + QStringLiteral(".DIS"));

        const int32_t n = recordCount(cad.get());
        EXPECT_GT(n, 60); // frame, grid, profile, ticks, texts and cells
        QStringList groups;
        // Records that give no group name are passed over. Names are not deduplicated, so the
        // comparison below also fails if a second group carries the same name.
        for (int32_t i = 0; i < n; ++i) {
            int32_t handle = 0;
            QString name;
            if (cad->Da_Indice_A_Mem(i, &handle) == platform::S_OK &&
                cad->estrai_nome_gruppo_da_testa(handle, &name) == platform::S_OK && !name.isEmpty())
                groups << name;
        }
        EXPECT_EQ(groups, QStringList{QStringLiteral("DIAGRAMMAVp_TOPOG")});
        // Releases the module before host is destroyed at the end of the block.
        cad.reset();
    }
    QFile::remove(platform::classRegistryPath());
}

TEST(SpeedDiagramThroughTheModule, TheShippedLibraryHoldsTheLevelSymbolWithItsField)
{
    drawing::TcadList library;
    int32_t errorFlag = 0;
    library.LoadFromFile(kShipped + QStringLiteral(".SIM"), errorFlag);
    ASSERT_EQ(errorFlag, 0);
    // The three flags follow the record order: a head, text and end of the wanted symbol set them
    // in turn, and closed stays false if the end comes before the field.
    bool inSymbol = false, field = false, closed = false;
    for (int32_t i = 0; i <= library.LastIndex(); ++i) {
        const drawing::TEntityRecord *r = library.RecordAt(i);
        if (!r)
            continue;
        // Each group head sets this anew, so the same text inside another symbol does not count.
        if (r->absType() == drawing::etGroupHead)
            inSymbol = r->groupName() == QStringLiteral("QUOTASEZIONE");
        else if (inSymbol && r->absType() == drawing::etText && r->text() == QStringLiteral("nome"))
            field = true;
        else if (inSymbol && r->absType() == drawing::etGroupEnd)
            closed = field;
    }
    EXPECT_TRUE(closed);
}
