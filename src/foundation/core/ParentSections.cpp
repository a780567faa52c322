#include "foundation/core/ParentSections.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace foundation {

namespace {
// Whether a section is one of the parent's by the pattern ("%1" the parent's name, a "*" at the
// pattern's start or end any text of one character or more): the section's name with `to` in
// place of the parent's into `renamed`.
bool parentSection(const QString &pattern, const QString &section, const QString &parent, const QString &to, QString &renamed)
{
    const qsizetype at = pattern.indexOf(QStringLiteral("%1"));
    if (at < 0)
        return false;
    QString head = pattern.left(at), tail = pattern.mid(at + 2);
    const bool anyHead = head.startsWith(u'*'), anyTail = tail.endsWith(u'*');
    if (anyHead)
        head.remove(0, 1);
    if (anyTail)
        tail.chop(1);
    const QString fixed = head + parent + tail;
    qsizetype from = 0;
    // A sectioned file holds a name once whatever its letter case: so do a parent's sections.
    const auto cs = Qt::CaseInsensitive;
    if (anyHead && anyTail)
        return false; // not used: a parent's name inside any text is no parent's section
    if (anyHead) {
        from = section.size() - fixed.size();
        if (from < 1 || !section.endsWith(fixed, cs))
            return false;
    } else if (anyTail) {
        if (section.size() <= fixed.size() || !section.startsWith(fixed, cs))
            return false;
    } else if (section.compare(fixed, cs) != 0) {
        return false;
    }
    renamed = section.left(from) + head + to + tail + section.mid(from + fixed.size());
    return true;
}
} // namespace

QStringList ParentSectionsOf(const TBigIniFile &ini, const QString &parent, const QStringList &patterns)
{
    QStringList found;
    if (parent.isEmpty())
        return found;
    QStringList sections;
    ini.ReadSections(sections);
    QString renamed;
    for (const QString &section : sections)
        if (std::any_of(patterns.begin(), patterns.end(),
                        [&](const QString &pattern) { return parentSection(pattern, section, parent, parent, renamed); }))
            found << section;
    return found;
}

bool EraseParentSections(TBigIniFile &ini, const QString &parent, const QStringList &patterns)
{
    if (parent.isEmpty())
        return false;
    QStringList sections;
    ini.ReadSections(sections);
    bool erased = false;
    QString renamed;
    for (const QString &section : sections)
        for (const QString &pattern : patterns)
            if (parentSection(pattern, section, parent, parent, renamed)) {
                ini.EraseSection(section);
                erased = true;
                break;
            }
    return erased;
}

bool MoveParentSections(TBigIniFile &ini, const QString &from, const QString &to, const QStringList &patterns)
{
    if (from.isEmpty() || to.isEmpty() || from == to)
        return false;
    QStringList sections;
    ini.ReadSections(sections);
    bool moved = false;
    for (const QString &section : sections) {
        QString target;
        const bool ours = std::any_of(patterns.begin(), patterns.end(),
                                      [&](const QString &pattern) { return parentSection(pattern, section, from, to, target); });
        if (!ours || target == section)
            continue;
        // The same name spelt otherwise (letter case only) is the same section, spelt anew; any
        // other name takes the lines where it holds none of its own.
        if (ini.RenameSection(section, target))
            moved = true;
    }
    return moved;
}

bool UpdateFilesTogether(const std::vector<TBigIniFile *> &files)
{
    // A file read as damaged is written over only on the user's yes; a no keeps every file.
    for (TBigIniFile *ini : files)
        if (ini && ini->Modified() && !ini->MayWriteOver()) {
            for (TBigIniFile *other : files)
                if (other)
                    other->DiscardChanges();
            return false;
        }
    std::vector<std::pair<QString, QStringList>> texts;
    for (TBigIniFile *ini : files)
        if (ini && ini->Modified() && !ini->FileName().isEmpty()) {
            QStringList lines;
            ini->GetStrings(lines);
            texts.emplace_back(ini->FileName(), lines);
        }
    QString error;
    const bool written = texts.empty() || platform::writeTextFamily(texts, &error);
    // Written or not, nothing more of these stores goes to the disk: a failure leaves every file
    // as it was, for the caller to put its rows back as they were.
    for (TBigIniFile *ini : files)
        if (ini)
            ini->DiscardChanges();
    if (!written)
        throw EInOutError(error);
    return true;
}

bool WriteOrGiveUp(const std::function<bool()> &write, const std::function<void()> &giveUp)
{
    try {
        if (write())
            return true;
    } catch (...) {
        giveUp();
        throw;
    }
    giveUp();
    return false;
}

} // namespace foundation
