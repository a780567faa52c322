#include "survey/core/SurveyNames.h"

#include "foundation/core/NameRegister.h"
#include "foundation/core/TOPOGTYPES.h"
#include "survey/core/Contours.h"
#include "survey/core/OffsetSets.h"
#include "survey/core/Traverse.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/ListingArchive.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace survey {

namespace {

QString projectBase(const QString &project)
{
    const QFileInfo info(project);
    return info.absolutePath() + u'/' + info.completeBaseName();
}

// The sections of one file named after the parent, beside the list's own section.
foundation::TNameEntry sectionsOf(const QString &what, const QString &file, const QStringList &patterns, const QString &list)
{
    foundation::TNameEntry entry;
    entry.what = what;
    entry.file = file;
    entry.patterns = patterns;
    entry.reserved = {list};
    return entry;
}

QString translated(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

// The stations of the stations file, by name (every tenth line from the second).
QStringList stationNames(const QString &stz)
{
    QStringList names;
    const auto lines = platform::readTextLines(stz);
    for (qsizetype i = 1; lines && i < lines->size(); i += 10)
        if (const QString name = lines->at(i).trimmed(); !name.isEmpty())
            names << name;
    return names;
}

// Every eighth line from the second of a readings file names the point read.
template <typename Each> bool eachTarget(QStringList &lines, Each each)
{
    bool changed = false;
    for (qsizetype i = 1; i < lines.size(); i += 8)
        changed = each(lines[i]) || changed;
    return changed;
}

// The readings other stations took of a station: records of theirs that name it. A rename gives
// them the new name; a delete leaves them (they are the other station's measurements of a point).
foundation::TNameEntry readingsNaming(const QString &stz)
{
    foundation::TNameEntry entry;
    entry.what = QStringLiteral("battute delle altre stazioni");
    entry.outlivesDelete = true;
    entry.holders = [stz](const QString &name) {
        QStringList held;
        for (const QString &station : stationNames(stz)) {
            if (station.compare(name, Qt::CaseInsensitive) == 0)
                continue;
            const QString file = platform::findFileCaseless(foundation::StationFileName(stz, station));
            auto lines = file.isEmpty() ? std::nullopt : platform::readTextLines(file);
            if (lines && eachTarget(*lines, [&](const QString &target) { return target.compare(name, Qt::CaseInsensitive) == 0; }))
                held << station;
        }
        return held;
    };
    entry.rename = [stz](const QString &from, const QString &to) {
        for (const QString &station : stationNames(stz)) {
            const QString file = platform::findFileCaseless(foundation::StationFileName(stz, station));
            if (file.isEmpty())
                continue;
            QString error;
            auto lines = platform::readTextLines(file, &error);
            if (!lines)
                throw foundation::EInOutError(error);
            const bool changed = eachTarget(*lines, [&](QString &target) {
                if (target.compare(from, Qt::CaseInsensitive) != 0)
                    return false;
                target = to;
                return true;
            });
            // Written in place of the old book in one step, kept with the rest of the action.
            if (changed && !platform::writeTextLines(file, *lines, &error))
                throw foundation::EInOutError(error);
        }
    };
    return entry;
}

// The traverses whose vertices are the station (each row's "Vertice@<row>" of a traverse's
// section): records of the traverses that name it, carried by a rename, left by a delete (the
// traverse keeps what was measured at that vertex). `to` empty: the traverses that name it.
QStringList traverseVertices(const QString &poltpg, const QString &from, const QString &to)
{
    QStringList held;
    if (!QFileInfo::exists(poltpg))
        return held;
    foundation::TBigIniFile ini(poltpg);
    QStringList sections;
    ini.ReadSections(sections);
    const QString head = TTraverse::SectionName(QString());
    bool changed = false;
    for (const QString &section : std::as_const(sections)) {
        if (!section.startsWith(head, Qt::CaseInsensitive))
            continue;
        const int rows = std::max(0, ini.ReadCount(section, QStringLiteral("NUMERO")));
        for (int r = 1; r <= rows; ++r) {
            const QString key = QStringLiteral("Vertice@") + QString::number(r);
            if (ini.ReadString(section, key, QString()).trimmed().compare(from, Qt::CaseInsensitive) != 0)
                continue;
            if (!held.contains(section.mid(head.size())))
                held << section.mid(head.size());
            if (!to.isEmpty()) {
                ini.WriteString(section, key, to);
                changed = true;
            }
        }
    }
    if (changed)
        ini.UpdateFile();
    return held;
}

foundation::TNameEntry traversesNaming(const QString &poltpg)
{
    foundation::TNameEntry entry;
    entry.what = QStringLiteral("vertici delle poligonali");
    entry.outlivesDelete = true;
    entry.holders = [poltpg](const QString &name) { return traverseVertices(poltpg, name, QString()); };
    entry.rename = [poltpg](const QString &from, const QString &to) { traverseVertices(poltpg, from, to); };
    return entry;
}

// The readings listings of other stations whose rows read the station: the row's first field,
// the point read, takes the new name as the readings do (readingsNaming). A listing not laid out
// as the book makes it (its heading, a blank line, the columns' heading, then one row a reading)
// is marked out of date instead.
foundation::TNameEntry readingsListingsNaming(const QString &stz)
{
    const auto rows = [](QStringList &lines, const QString &point, const QString *to) {
        const QString head = ReadingsListingHeading(QString());
        if (lines.size() < 3 || !lines.at(0).startsWith(head))
            return std::optional<bool>();
        bool named = false;
        for (qsizetype i = 3; i < lines.size(); ++i) {
            const qsizetype tab = lines.at(i).indexOf(u'\t');
            if (tab <= 0 || QStringView(lines.at(i)).left(tab).compare(point, Qt::CaseInsensitive) != 0)
                continue;
            named = true;
            if (to)
                lines[i].replace(0, tab, *to);
        }
        return std::optional<bool>(named);
    };
    const auto naming = [stz, rows](const QString &name) {
        QStringList titles;
        foundation::TListingArchive archive;
        archive.SetProject(stz);
        if (name.isEmpty() || !QFileInfo::exists(archive.FileName()))
            return titles;
        archive.OpenArchive();
        for (const QString &station : stationNames(stz)) {
            if (station.compare(name, Qt::CaseInsensitive) == 0)
                continue;
            QStringList lines = archive.ReadDocument(ReadingsListingTitle(station));
            if (lines.isEmpty())
                continue;
            lines.removeFirst();
            // One marked out of date says so itself; one laid out otherwise (another language's
            // heading) is taken when a line's first field names the point.
            if (foundation::ListingOutOfDate(lines))
                continue;
            const std::optional<bool> named = rows(lines, name, nullptr);
            const auto firstField = [&name](const QString &line) {
                const qsizetype tab = line.indexOf(u'\t');
                return tab > 0 && QStringView(line).left(tab).compare(name, Qt::CaseInsensitive) == 0;
            };
            if (named ? *named : std::any_of(lines.cbegin(), lines.cend(), firstField))
                titles << ReadingsListingTitle(station);
        }
        archive.CloseArchive();
        return titles;
    };
    return foundation::ListingsNamingEntry(QStringLiteral("tabulati delle altre stazioni"), stz, naming,
                                           [rows](QStringList &lines, const QString &from, const QString &to) {
                                               return rows(lines, from, &to).has_value();
                                           });
}

// The computation listings of the traverses whose vertex the station is: they show the old name
// beside what was computed with it, and are marked out of date until the traverse is computed
// again.
foundation::TNameEntry traverseListingsNaming(const QString &stz, const QString &poltpg)
{
    const auto naming = [stz, poltpg](const QString &name) {
        QStringList titles;
        foundation::TListingArchive archive;
        archive.SetProject(stz);
        if (!QFileInfo::exists(archive.FileName()))
            return titles;
        for (const QString &traverse : traverseVertices(poltpg, name, QString()))
            if (!archive.ReadDocument(TTraverse::ListingTitle(traverse)).isEmpty())
                titles << TTraverse::ListingTitle(traverse);
        return titles;
    };
    return foundation::ListingsNamingEntry(QStringLiteral("tabulati delle poligonali"), stz, naming,
                                           [](QStringList &, const QString &, const QString &) { return false; });
}

} // namespace

QString ContourListingTitle(const QString &contour)
{
    return translated("Contorni") + QStringLiteral(" = ") + contour;
}

QString ContourListingHeading(const QString &contour)
{
    return translated("Contorno") + QStringLiteral("  : ") + contour;
}

QString ReadingsListingHeading(const QString &station)
{
    return QStringLiteral("\t\t") + translated("LIBRETTO DELLE MISURE STAZIONE") + QStringLiteral(" : ") + station;
}

QString BaseLineListingTitle(const QString &baseLine)
{
    return translated("SQUADRO") + QStringLiteral(" : ") + baseLine;
}

QString ReadingsListingTitle(const QString &station)
{
    return translated("Libretto Misure STAZ") + QStringLiteral(" = ") + station;
}

void ProvideSurveyNames()
{
    using foundation::TParentKind;
    foundation::ProvideParentNames(TParentKind::Contour, QStringLiteral("survey"), [](const QString &project) {
        return std::vector<foundation::TNameEntry>{
            sectionsOf(QStringLiteral("vertici e dividenti"), projectBase(project) + QStringLiteral(".ARE"), ContourSectionPatterns(),
                       TContourList::Section()),
            foundation::ListingEntry(
                QStringLiteral("tabulati"), project, [](const QString &name) { return QStringList{ContourListingTitle(name)}; },
                [](const QString &name) { return QStringList{ContourListingHeading(name)}; })};
    });
    foundation::ProvideParentNames(TParentKind::Traverse, QStringLiteral("survey"), [](const QString &project) {
        return std::vector<foundation::TNameEntry>{
            sectionsOf(QStringLiteral("vertici"), projectBase(project) + QStringLiteral(".POLTPG"), {TTraverse::SectionName(QStringLiteral("%1"))},
                       QStringLiteral("POLIGONALI")),
            foundation::ListingEntry(
                QStringLiteral("tabulati"), project, [](const QString &name) { return QStringList{TTraverse::ListingTitle(name)}; },
                [](const QString &name) { return QStringList{TTraverse::ListingHeading(name)}; })};
    });
    // A base line is named by its two points ("P1 , P2"); the rename the window allows is none:
    // a base line of other points is another base line.
    foundation::ProvideParentNames(TParentKind::BaseLine, QStringLiteral("survey"), [](const QString &project) {
        return std::vector<foundation::TNameEntry>{
            sectionsOf(QStringLiteral("squadri"), projectBase(project) + QStringLiteral(".TOPOGRAFIA"), {TOffsetRows::Section(QStringLiteral("%1"))},
                       TOffsetRows::ListSection()),
            foundation::ListingEntry(QStringLiteral("tabulati"), project, [](const QString &name) { return QStringList{BaseLineListingTitle(name)}; })};
    });
    foundation::ProvideParentNames(TParentKind::Station, QStringLiteral("survey"), [](const QString &project) {
        // Its readings, a file of its own whatever the case of its name.
        foundation::TNameEntry readings;
        readings.what = QStringLiteral("battute");
        const QString stz = projectBase(project) + QStringLiteral(".STZ");
        readings.path = [stz](const QString &name) { return foundation::StationFileName(stz, name); };
        readings.caseless = true;
        const QString poltpg = projectBase(project) + QStringLiteral(".POLTPG");
        // The listings of other parents come before the records they are made of: a traverse's
        // listing is found through its vertices before they take the new name.
        return std::vector<foundation::TNameEntry>{
            readings,
            readingsListingsNaming(stz),
            traverseListingsNaming(stz, poltpg),
            readingsNaming(stz),
            traversesNaming(poltpg),
            foundation::ListingEntry(
                QStringLiteral("tabulati"), stz, [](const QString &name) { return QStringList{ReadingsListingTitle(name)}; },
                [](const QString &name) { return QStringList{ReadingsListingHeading(name)}; })};
    });
}

} // namespace survey
