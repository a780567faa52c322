#include "foundation/core/FreeNames.h"

#include <algorithm>
#include <limits>

namespace foundation {

int FreeNameNumber(const QString &prefix, int from, int last, const TNameTaken &taken)
{
    const QString upper = prefix.toUpper();
    for (int n = std::max(from, 0); n <= last; ++n) {
        if (!taken(upper + QString::number(n)))
            return n;
        if (n == std::numeric_limits<int>::max())
            break;
    }
    return -1;
}

QSet<QString> UpperNames(const QStringList &names)
{
    QSet<QString> out;
    out.reserve(names.size());
    for (const QString &n : names)
        out.insert(n.trimmed().toUpper());
    return out;
}

QString FreeListName(const QString &prefix, int from, const QStringList &names)
{
    const QSet<QString> held = UpperNames(names);
    // A list of n names leaves one of n + 1 numbers free: the search ends.
    const int n = FreeNameNumber(prefix, from, std::numeric_limits<int>::max(),
                                 [&held](const QString &name) { return held.contains(name); });
    return prefix + QString::number(n);
}

} // namespace foundation
