// The file finder's search: every folder below a root, breadth first, for the files matching a
// mask. Symbolic links to folders are not followed (a link loop cannot trap the walk), and the
// kernel's pseudo file systems (/proc, /sys, /dev) are left out.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

struct TFileSearchResult {
    QStringList files; // full paths, in folder order
    int folders = 0;   // folders visited, the root included
};

// The mask's wildcards are '*' and '?', matched without regard to letter case. When the mask has
// a '.', a file is listed only when its extension (from its last '.') matches the mask's, again
// ignoring case, unless the mask's extension is ".*"; so "*.top" never lists "x.topx", and a
// mask ending in "." asks for files without extension. The progress
// callback runs after every 101 entries read.
TFileSearchResult SearchFiles(const QString &root, const QString &mask, const std::function<void()> &progress = {});

// The caseless wildcard match of a whole name.
bool MatchesMask(QStringView name, QStringView mask);

// The roots the finder offers: the mounted volumes, "/" and the home folder, sorted, no repeats.
QStringList SearchRoots();

} // namespace shell
