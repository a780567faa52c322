// Names proposed for new rows: a prefix and a number, the number moved on past the names the
// editor already holds, so a proposal confirmed as it stands is never refused as a duplicate.
#pragma once

#include <QString>
#include <functional>

namespace foundation {

// Whether an editor holds a name, asked with the name upper-cased (names compare without case).
using TNameTaken = std::function<bool(const QString &upperName)>;

// The first number from `from` up to `last` whose name (prefix + number) is not taken; -1 when
// every number of the range is. One look-up per number tried: the caller's look-up is a hash or
// an index, never a scan.
int FreeNameNumber(const QString &prefix, int from, int last, const TNameTaken &taken);

// The proposal for the new row `row` of a list editor of `count` rows: prefix + the first
// number from `row` whose name no other row (nameOf(1..count)) bears.
QString FreeListName(const QString &prefix, int row, int count, const std::function<QString(int)> &nameOf);

} // namespace foundation
