// A small drawing on an image at a known scale, for the engine's search and editing tests.
#pragma once

#include "cadserver/engine/Cadeng.h"
#include "support/engine/engineonimage.h"

namespace enginetest {

using namespace kelvast;
using namespace drawing;

// 200 x 150 pixels at 0.1 drawing units per pixel over (0, 0)-(19.9, 14.9): the 5-pixel box
// around a point is half a unit each way.
struct Drawing : testsupport::EngineOnImage {
    Drawing() : EngineOnImage({.width = 200, .height = 150}) { setView(0, 0, 0.1); }
    void setView(double x0, double y0, double unitsPerPixel)
    {
        engine.WorldMin = {x0, y0, 0};
        engine.WorldMax = {x0 + engine.PixelMaxX * unitsPerPixel, y0 + engine.PixelMaxY * unitsPerPixel, 0};
        engine.FitScale();
    }
    int32_t line(TRpoint a, TRpoint b, int32_t layer = 0)
    {
        TEntityRecord r;
        engine.AddLine(a, b, layer, true, r);
        return engine.Entities->LastIndex();
    }
    int32_t arc(TRpoint a, TRpoint m, TRpoint b)
    {
        TEntityRecord r;
        engine.AddArc3P(a, m, b, 0, true, r);
        return engine.Entities->LastIndex();
    }
    int32_t circle(TRpoint a, TRpoint m, TRpoint b)
    {
        TEntityRecord r;
        engine.AddCircle3P(a, m, b, 0, false, true, r);
        return engine.Entities->LastIndex();
    }
    int32_t node(TRpoint p, int32_t number = 1)
    {
        TEntityRecord r;
        engine.AddNode(p, 0, number, 0.1, 0, true, r);
        return engine.Entities->LastIndex();
    }
    int32_t text(TRpoint p, const QString &t, double height = 1, double angle = 0)
    {
        TEntityRecord r;
        engine.AddText(p, 0, t, height, angle, false, true, r);
        return engine.Entities->LastIndex();
    }
    int32_t face(TRpoint a, TRpoint b, TRpoint c, TRpoint d, bool filled = false)
    {
        TEntityRecord r;
        engine.AddFace4(a, b, c, d, 0, filled, true, r);
        return engine.Entities->LastIndex();
    }
    int32_t head(const QString &name, int32_t owner = 0)
    {
        return engine.AddGroupHead(name, owner, true, TGroupAttributes{}, 0);
    }
    void end() { engine.AddGroupEnd(true); }
    const TEntityRecord &at(int32_t i) const { return record(i); }
    // A fresh empty list of the engine's room. Copied from one kept list: the test files are not
    // optimised, and filling a million bytes element by element was most of a search test's time.
    TSelectionSet list() const
    {
        static const TSelectionSet empty(Tcadeng::kSelectionSize, 0);
        return empty;
    }
    // The selection's entries as a plain vector.
    static std::vector<int32_t> entries(const TSelectionSet &s)
    {
        return std::vector<int32_t>(s.begin() + 1, s.begin() + 1 + s[0]);
    }
    std::vector<int32_t> selected() const { return entries(engine.Selection); }
};

inline std::vector<int32_t> range(int32_t first, int32_t last)
{
    std::vector<int32_t> v;
    for (int32_t i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

} // namespace enginetest
