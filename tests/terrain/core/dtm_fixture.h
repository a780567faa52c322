// Small terrain models for the engine's tests: an engine that records its messages, synthetic
// surfaces, and checks every triangulation must pass.
#pragma once

#include "terrain/core/dtm_eng.h"

#include <QStringList>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace dtmfixture {

using terrain::TDtm_Eng;
using terrain::TRpoint;

struct TRecordingMemo : terrain::IDtmMemo {
    QStringList lines{QStringLiteral("Messaggi"), QString(), QString()};
    void SetLine(int line, const QString &text) override
    {
        if (line >= 0 && line < lines.size())
            lines[line] = text;
    }
};

struct TTestEngine {
    TRecordingMemo memo;
    QStringList errors;
    std::unique_ptr<TDtm_Eng> e;

    explicit TTestEngine(const terrain::TDtmCapacity &cap = terrain::TDtmCapacity())
        : e(std::make_unique<TDtm_Eng>(&memo, cap))
    {
        e->OnError = [this](const QString &t) { errors << t; };
    }
    TDtm_Eng *operator->() { return e.get(); }
    TDtm_Eng &operator*() { return *e; }

    void add(double x, double y, double z = 0)
    {
        ASSERT_TRUE(e->AddSourcePoint(e->PointCount + 1, TRpoint{x, y, z}));
    }
    // Points on a grid of nx x ny with the given step, elevations from f.
    void grid(int nx, int ny, double step, const std::function<double(double, double)> &f, double x0 = 0, double y0 = 0)
    {
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const double x = x0 + i * step, y = y0 + j * step;
                add(x, y, f(x, y));
            }
    }
    void boundary(std::initializer_list<TRpoint> pts)
    {
        for (const TRpoint &p : pts)
            e->AddBoundaryPoint(p);
        e->CloseBoundary();
    }
    void hole(std::initializer_list<TRpoint> pts)
    {
        e->BeginHole();
        for (const TRpoint &p : pts)
            e->AddHolePoint(p);
        e->AddHolePoint(*pts.begin());
    }
};

inline double planArea(const TDtm_Eng &e, int32_t t)
{
    const auto &tr = e.Triangles[t];
    const TRpoint &a = e.Points[tr.a], &b = e.Points[tr.b], &c = e.Points[tr.c];
    return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
}

// No two triangles overlap (sampled at each triangle's centroid against all others), the
// total area is the expected one, and every constrained edge is an edge of some triangle.
void expectSoundNetwork(const TDtm_Eng &e, double expectedArea, bool checkConstraints = true);

} // namespace dtmfixture
