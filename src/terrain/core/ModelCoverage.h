// How much of a piece of work lies on a terrain model, measured before a computation from the
// model stores anything, and what the computation then gave: every command that computes from
// a stored model refuses work wholly off it, asks about work partly off it and names whatever
// got no ground.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace terrain {

struct TModelCoverage {
    enum class TWork {
        Sections,       // the chosen sections' traces, counted by section
        SectionOrigins, // the chosen sections' origins
        Axis,           // an axis, in metres
        Area,           // another model's surface, in square metres (and its points)
        Slopes,         // the slopes of a 3D model's outline vertices
    };
    TWork work = TWork::Sections;
    QString name;       // the axis or the model whose work is measured, where the text names it
    double total = 0;   // sections, origins, metres, square metres or vertices
    double outside = 0; // of them, wholly off the model
    QStringList outsideNames; // sections wholly off the model (or with their origin off it)
    QStringList partlyNames;  // sections partly off it
    QStringList originNames;  // sections on it at least in part, with their origin off it
    std::vector<std::pair<double, double>> outsideStretches; // axis: progressives off the model
    int32_t points = 0, pointsOutside = 0;                   // area: the measured model's points

    // Nothing of the work lies on the model.
    bool None() const { return total > 0 && outside >= total; }
    // All of it does.
    bool Whole() const { return outside <= 0 && partlyNames.isEmpty() && originNames.isEmpty(); }
};

// What a computation from a model did with the work it was given.
struct TModelResult {
    int32_t chosen = 0;        // sections or origins asked for (1 for a profile)
    int32_t computed = 0;      // of them, given ground from the model and stored
    QStringList withoutGround; // left as they were: the model gave them no ground
    QString reason;            // why those got none (translated)
    QStringList levelKept;     // computed, but their ground line misses the origin: the level
                               // there left as it was
};

} // namespace terrain
