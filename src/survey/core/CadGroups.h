// Groups of the drawing erased as the books erase them, the sheet held meanwhile.
#pragma once

#include "cadserver/api/IComKelvast.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace survey {

// The sheet's updates suspended while it lives; resumed at its end (never raised from there).
class TSheetHold {
public:
    explicit TSheetHold(kelvast::IComKelvast &cad);
    ~TSheetHold();
    TSheetHold(const TSheetHold &) = delete;
    TSheetHold &operator=(const TSheetHold &) = delete;

private:
    kelvast::IComKelvast &m_cad;
};

// The groups whose heads are listed erased from the drawing (a head of 0 or less: nothing drawn).
// A deletion by handle compacts the whole drawing: one group is deleted on its own, several are
// marked deleted under one hold of the sheet and the drawing compacted once. With several,
// `step` runs once for each listed head (drawn or not), as a progress bar counts the rows.
void EraseGroups(kelvast::IComKelvast &cad, const std::vector<std::int32_t> &heads, const std::function<void()> &step = {});

} // namespace survey
