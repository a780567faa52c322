// What the grade lines and crossfall editors draw alike: the band of the plan curvature under
// their diagrams, and a drawing batch that never leaves the server with a group open or its
// sheet updates suspended.
#pragma once

#include <QString>
#include <cstdint>

namespace kelvast {
class IComKelvast;
}

namespace alignment {

class TPercors;

// The band under a diagram framed by (minProg, minY)-(maxProg, maxY): height (maxY - minY) /
// divisor, the elements of the path as a step diagram of their curvature, each dimensioned with
// its length and label. Steps and dimensions go on stepLayer. Answers the text size it used.
double DrawCurvatureBand(kelvast::IComKelvast *cad, const TPercors *path, double maxY, double minY, double maxProg, double minProg,
                         double divisor, int stepLayer);

// Suspends the sheet updates and opens a group on request; whatever way the drawing ends, the
// destructor closes a group still open and resumes the updates (a failed call raises in the
// middle of a drawing).
class TDrawBatch
{
public:
    explicit TDrawBatch(kelvast::IComKelvast *cad) : m_cad(cad) {}
    ~TDrawBatch();
    TDrawBatch(const TDrawBatch &) = delete;
    TDrawBatch &operator=(const TDrawBatch &) = delete;

    void suspendUpdates();
    void resumeUpdates();
    // The group's head handle as the server gave it.
    std::int32_t openGroup(const QString &name, int layer);
    void closeGroup();

private:
    kelvast::IComKelvast *m_cad;
    bool m_suspended = false;
    bool m_groupOpen = false;
};

} // namespace alignment
