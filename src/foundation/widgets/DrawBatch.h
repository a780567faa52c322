// A drawing batch that never leaves the CAD server with a group open or its sheet updates
// suspended, whatever way the drawing ends.
#pragma once

#include <QString>
#include <cstdint>

namespace kelvast {
class IComKelvast;
}

namespace foundation {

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
    bool groupOpen() const { return m_groupOpen; }
    bool suspended() const { return m_suspended; }

private:
    kelvast::IComKelvast *m_cad;
    bool m_suspended = false;
    bool m_groupOpen = false;
};

} // namespace foundation
