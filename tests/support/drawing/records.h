// Drawing records for tests: builders for the common kinds and a printer that puts a record in
// words, so that a failing comparison shows what was drawn.
#pragma once

#include "drawing/core/cadMemlist.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace testsupport {

// A line from a to b.
drawing::TEntityRecord lineRecord(const foundation::TRpoint &a, const foundation::TRpoint &b, int32_t layer = 0);

// An arc about centre, angles in radians (sweep counter-clockwise); its three points are filled
// in as the engine's constructors do (start, middle, end).
drawing::TEntityRecord arcRecord(const foundation::TRpoint &centre, double radius, double start, double sweep,
                                 int32_t layer = 0);

// Expects p at (x, y, z), each coordinate within tol.
void expectPoint(const foundation::TRpoint &p, double x, double y, double z, double tol = 1e-9);

// The records of a list in order, free slots left out.
std::vector<drawing::TEntityRecord> recordsOf(const drawing::TcadList &list);

// One record as a line of words, the layer written as given:
//   LINE layer x1 y1 z1 x2 y2 z2       POINT layer x y z        TEXT layer x y z height angle text
//   CIRCLE layer cx cy cz radius       ARC layer cx cy cz radius start sweep
//   FACE layer (4 points) flags fill   HEAD layer name          END layer
//   PLACE x y z                        TYPE n (any other kind)
// Numbers with nine decimals; angles in degrees, text and start angles within [0, 360).
QString describeRecord(const drawing::TEntityRecord &r, const QString &layer);

} // namespace testsupport
