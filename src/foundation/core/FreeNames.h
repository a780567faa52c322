// Names proposed for new rows: a prefix and a number, the number moved on past the names the
// editor already holds, so a proposal confirmed as it stands is never refused as a duplicate.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace foundation {

// Whether an editor holds a name, asked with the name upper-cased (names compare without case).
using TNameTaken = std::function<bool(const QString &upperName)>;

// The first number from `from` up to `last` whose name (prefix + number) is not taken; -1 when
// every number of the range is. One look-up per number tried: the caller's look-up is a hash or
// an index, never a scan.
int FreeNameNumber(const QString &prefix, int from, int last, const TNameTaken &taken);

// A list's names trimmed and upper-cased, as FreeNameNumber's look-up for editors that hold no index.
QSet<QString> UpperNames(const QStringList &names);

// The proposal of a list editor: prefix + the first number from `from` whose name the list does
// not hold.
QString FreeListName(const QString &prefix, int from, const QStringList &names);

} // namespace foundation
