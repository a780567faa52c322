// The sections windows' side of the CAD server: replaying drawn groups and checking statuses.
#pragma once

#include "sections/core/SectionDrawing.h"
#include "sections/core/SectionSheets.h"

#include <QString>
#include <cstdint>

namespace kelvast {
class IComKelvast;
}

namespace sections {

// A failed call raises, except a member the server does not offer yet (E_NOTIMPL): its text
// goes to the CAD command line and the log, and the answer is false (true when it succeeded).
bool CadCheck(kelvast::IComKelvast *cad, int32_t status, const QString &member);

// Opens the group (owner `owner`), draws its items (stored, mode 0), closes it and answers the
// handle that opening gave when positive, else 0.
std::int64_t ReplayGroup(kelvast::IComKelvast *cad, const TGroupDrawing &group, int owner = 0);
// Draws the items into whatever group is open, in the server's drawing mode: 0 stores the
// entities, 2 records them as lines of the drawing script (the server's command string).
// A GroupMove item moves the group whose head is given.
void ReplayItems(kelvast::IComKelvast *cad, const std::vector<TDrawItem> &items, int mode = 0, std::int32_t head = 0);
// A sheet with the sheet updates suspended: its group opened, drawn and closed, then what
// follows the group (the move, the corner point). Whatever call fails, the group is closed
// and the updates resumed before the failure goes on. False when the sheet draws nothing.
bool ReplaySheet(kelvast::IComKelvast *cad, const TSheetDrawing &sheet);
// Erases a group by handle (-1 when there is none).
void EraseGroup(kelvast::IComKelvast *cad, std::int64_t handle);

} // namespace sections
