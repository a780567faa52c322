// Plain point types shared by every subsystem of both deliverables.
#pragma once

namespace foundation {

// A 3D point of 64-bit reals (east, north, elevation in the survey editors).
struct TRpoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A 2D point of 64-bit reals.
struct TRpoint2D {
    double x = 0.0;
    double y = 0.0;
};

} // namespace foundation
