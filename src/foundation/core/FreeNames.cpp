/*
 * Finds a free numbered name by trying numbers upwards; the list form first hashes the other rows'
 * names, trimmed and upper-cased, so a trial costs one look-up.
 */
#include "foundation/core/FreeNames.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace foundation {

int FreeNameNumber(const QString &prefix, int from, int last, const TNameTaken &taken)
{
    const QString upper = prefix.toUpper();
    for (int n = std::max(from, 0); n <= last; ++n) {
        if (!taken(upper + QString::number(n)))
            return n;
        // Leaves before ++n would overflow at the largest int, which FreeListName passes as its
        // upper end.
        if (n == std::numeric_limits<int>::max())
            break;
    }
    return -1;
}

QString FreeListName(const QString &prefix, int row, int count, const std::function<QString(int)> &nameOf)
{
    // Row `row` is skipped, so its own name does not block the proposal.
    QSet<QString> held;
    held.reserve(count);
    for (int r = 1; r <= count; ++r)
        if (r != row)
            held.insert(nameOf(r).trimmed().toUpper());
    // A list of n names leaves one of n + 1 numbers free: the search ends.
    const int n = FreeNameNumber(prefix, row, std::numeric_limits<int>::max(),
                                 [&held](const QString &name) { return held.contains(name); });
    return prefix + QString::number(n);
}

} // namespace foundation
