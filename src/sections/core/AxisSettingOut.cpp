/*
 * Gathers the section data of an axis and turns them into two listings and two point files.
 * CollectSettingOut reads the grid rows through the section editor; its result goes either to
 * BuildSettingOut, which keeps the texts in memory, or to WriteSettingOutFiles, which stages three
 * files and commits them together. Both run the same writeSettingOut, so what is shown and what is
 * stored come from one set of rules. Separately, StoreRoadCrossfallsInto puts the axis's
 * crossfalls and widenings into the sections' road data, and RoadDataHoldCrossfall tells whether
 * stored values still agree.
 */
#include "sections/core/AxisSettingOut.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "sections/core/AxisSectionRows.h"
#include "sections/core/SectionEditor.h"
#include "alignment/core/AxisSections.h"
#include "alignment/core/curve_stradali.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <exception>

namespace sections {

namespace {

QString tr(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

QString f3(double v)
{
    return foundation::FloatToText3(v);
}

QString f5(double v)
{
    return foundation::FloatToText5(v);
}

// Where the setting-out texts go as they are made.
struct TSettingOutWriters {
    // May be the same writer as the next one: the archive run passes one writer for both listings,
    // so the first must be complete before the second begins.
    platform::TextLineWriter &data;
    platform::TextLineWriter &coordinates;
    platform::TextLineWriter &enq;
    platform::TextLineWriter &idx;
    // The listings go into the archive, each in its document, the second after the first.
    bool archive = false;
};

// Serves both as the document's title in the archive and as the key by which the earlier listing
// is left out, so both uses must get the same text.
QString dataTitle(const QString &axisName)
{
    return tr("DATI SEZIONI ASSE") + QStringLiteral(" :") + axisName;
}

QString coordinateTitle(const QString &axisName)
{
    return tr("COORDINATE PROGETTO ASSE") + QStringLiteral(" :") + axisName;
}

// The texts of the setting-out files, each line handed to its writer as it is made: at thousands
// of sections of tens of points the files hold millions of lines, which are never kept as such.
void writeSettingOut(const TSettingOutWriters &w, const QString &axisName, int axisNumber, const QStringList &layerNames,
                     const std::vector<TSettingOutSection> &sections, const QString &projectFile)
{
    // A listing line that holds the user's text goes through the archive's rules for what it
    // stores (a line taken for a heading, an empty one).
    const auto listingLine = [&w](platform::TextLineWriter &out, QStringView line) {
        if (w.archive)
            foundation::TListingArchive::WriteDocumentLine(out, line);
        else
            out.line(line);
    };
    QString line; // each line made in the same room
    const QString blank = QStringLiteral(" ");

    if (w.archive)
        foundation::TListingArchive::BeginDocument(w.data, dataTitle(axisName));
    listingLine(w.data, blank);
    listingLine(w.data, blank);
    listingLine(w.data, AxisListingHeadings(axisName).at(0));
    listingLine(w.data, blank);
    // The first two layers have fixed headings; the loop names the others from layer 2 on, cut to
    // six characters. The rows below print one level for each layer name, in the same order.
    line = QStringLiteral("SEZ\tPROG.\tE\tN\t") + tr("TANGENTE") + u'\t' + tr("Q.TERR.") + u'\t' + tr("Q.PROG.");
    for (int layer = 2; layer < layerNames.size(); ++layer)
        line += QStringLiteral("\tQ.") + layerNames[layer].left(6);
    listingLine(w.data, line);
    for (const TSettingOutSection &s : sections) {
        // Emptied rather than made anew, so the room already taken serves the next row.
        line.resize(0);
        line += s.name;
        line += u'\t';
        line += s.progressiveCell;
        line += u'\t';
        line += f3(s.origin.e);
        line += u'\t';
        line += f3(s.origin.n);
        line += u'\t';
        line += f5(s.origin.azimuthGon);
        line += u'\t';
        for (int layer = 0; layer < layerNames.size(); ++layer) {
            // A section with fewer levels than there are layer names prints 0.000 for the rest,
            // which keeps the columns aligned.
            const double level = layer < static_cast<int>(s.levels.size()) ? s.levels[static_cast<std::size_t>(layer)] : 0.0;
            line += f3(level);
            line += u'\t';
        }
        listingLine(w.data, line);
    }
    // The first document is closed here because the second goes into the same writer. Outside the
    // archive neither is opened, and the titles travel in TSettingOut instead.
    if (w.archive) {
        foundation::TListingArchive::EndDocument(w.data, false);
        foundation::TListingArchive::BeginDocument(w.coordinates, coordinateTitle(axisName));
    }

    platform::TextLineWriter &b = w.coordinates;
    listingLine(b, blank);
    listingLine(b, blank);
    listingLine(b, AxisListingHeadings(axisName).at(1));
    listingLine(b, blank);
    {
        QStringList header;
        foundation::WriteIdxHeader(header, projectFile);
        for (const QString &l : header)
            w.idx.line(l);
    }
    const QString sectionWord = tr("SEZIONE") + QStringLiteral(" :");
    const QString pointsHeading = QStringLiteral("n°\t\tProg\t\tE\t\tN\t\tQ");
    const QString underline(71, u'_');
    const QString tabs = QStringLiteral("\t\t");
    const QString axisPrefix = QString::number(axisNumber) + u'_';
    // The numbers of the points within a section, the same few for every section.
    std::vector<QString> pointNumbers;
    QString pointName, idxLine;
    // Runs on across sections and is never reset: with 12 points in the first section, the second
    // one starts at 13. ENQ and IDX share it, while the listing numbers its points from 1 in each
    // section.
    int running = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const TSettingOutSection &s = sections[i];
        // The section's place in the list, not its name, goes into the point names; that is why
        // CollectSettingOut keeps rows without points.
        const QString rowText = QString::number(i + 1);
        const QString pointWord = QStringLiteral("Sez.") + rowText + QStringLiteral("Prog. dall asse :");
        line.resize(0);
        line += sectionWord;
        line += s.name;
        line += QStringLiteral(" Prog. ");
        line += f3(s.progressive);
        listingLine(b, line);
        listingLine(b, pointsHeading);
        // Grows only when a section has more points than any before it, and before the point loop
        // starts, so the reference taken to an entry there stays valid.
        while (pointNumbers.size() < s.points.size())
            pointNumbers.push_back(QString::number(pointNumbers.size() + 1));
        for (std::size_t k = 0; k < s.points.size(); ++k) {
            const TSettingOutPoint &p = s.points[k];
            ++running;
            const QString &kText = pointNumbers[k];
            const QString offset = f3(p.offset), e = f3(p.e), n = f3(p.n), q = f3(p.q);
            // Begins with the point's number: never a line the archive stores otherwise.
            b << kText << tabs << offset << tabs << e << tabs << n << tabs << q;
            b.endLine();
            // Room for any 32-bit int with its sign. to_chars adds no terminator, so the text is
            // bounded by the end it returns.
            char digits[16];
            const auto digitsEnd = std::to_chars(digits, digits + sizeof digits, running).ptr;
            w.enq << QLatin1StringView(digits, digitsEnd);
            w.enq.endLine();
            // Each ENQ point takes seven lines in fixed order: running number, name, east, north,
            // level, NO and the offset text. Point 5 of row 2 on axis 3 is named 3_2_5 here and
            // 2_5 in the IDX.
            w.enq << axisPrefix << rowText << u"_" << kText;
            w.enq.endLine();
            w.enq.line(e);
            w.enq.line(n);
            w.enq.line(q);
            w.enq.line(u"NO");
            w.enq << pointWord << offset;
            w.enq.endLine();
            pointName.resize(0);
            pointName += rowText;
            pointName += u'_';
            pointName += kText;
            foundation::FormatIdxPoint(idxLine, running, pointName, e, q, n);
            w.idx.line(idxLine);
        }
        listingLine(b, underline);
        listingLine(b, blank);
    }
    {
        QStringList footer;
        foundation::WriteIdxFooter(footer);
        for (const QString &l : footer)
            w.idx.line(l);
    }
    if (w.archive)
        foundation::TListingArchive::EndDocument(b, true);
}

} // namespace

TSettingOut BuildSettingOut(const QString &axisName, int axisNumber, const QStringList &layerNames,
                            const std::vector<TSettingOutSection> &sections, const QString &projectFile)
{
    platform::TextLineWriter data, coordinates, enq, idx;
    // Four separate writers without a file, so each text is collected on its own and the archive's
    // document marks are left out.
    writeSettingOut({data, coordinates, enq, idx, false}, axisName, axisNumber, layerNames, sections, projectFile);
    TSettingOut out;
    out.dataTitle = dataTitle(axisName);
    out.dataListing = data.text();
    out.coordinateTitle = coordinateTitle(axisName);
    out.coordinateListing = coordinates.text();
    out.enq = enq.text();
    out.idx = idx.text();
    return out;
}

std::vector<TSettingOutSection> CollectSettingOut(const TAxisSections &rows, TSectionEditor &editor, int layerCount,
                                                  const std::function<void(int row)> &progress)
{
    std::vector<TSettingOutSection> out;
    out.reserve(static_cast<std::size_t>(rows.RowCount()));
    for (int n = 1; n <= rows.RowCount(); ++n) {
        if (progress)
            progress(n);
        TSettingOutSection s;
        const foundation::TSectionRecord r = rows.SectionOfRow(n);
        s.name = rows.Cell(kAxColName, n);
        s.progressiveCell = rows.Cell(kAxColProgressive, n);
        s.progressive = r.Progressive;
        s.origin = rows.SectionOriginAndBearing(n);
        // A level counts only when its layer's bit is set in the record; otherwise 0 holds its
        // place so that the index remains the layer number.
        for (int layer = 0; layer < layerCount; ++layer)
            s.levels.push_back((r.LevelFlags & WithLayerBit(0, layer)) != 0 ? RecordLevel(layer, r) : 0.0);
        // A row with no entry in the sections list has no layers to load. It is still added, with
        // its name, origin and levels but no points.
        if (rows.ListRow(n) > 0) {
            // The order matters: the editor is set on the section, then its layers are loaded, and
            // only then is layer 1 placed on the trace. Points are counted from 1.
            editor.SetSection(r);
            editor.LoadLayers();
            if (foundation::TlistSezione *project = editor.LayerPlacedOnTrace(1)) {
                for (int k = 1; k <= project->count(); ++k) {
                    foundation::TSectionPoint p;
                    project->GetItem(k, p);
                    s.points.push_back({p.progressive, p.east, p.north, p.elevation});
                }
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

void StoreRoadCrossfallsInto(const TAxisSections &rows, TSectionEditor &editor, const alignment::ICrossfallEditor &crossfall,
                             const alignment::TPercors &path, bool orientSections)
{
    for (int n = 1; n <= rows.RowCount(); ++n) {
        if (rows.ListRow(n) == 0)
            continue;
        const foundation::TSectionRecord r = rows.SectionOfRow(n);
        editor.SetSection(r);
        const alignment::TCrossfallEntry c = crossfall.CrossfallAt(r.Progressive);
        // The whole road data are read, four fields replaced and all of it written back, so the
        // section's other road values are kept.
        TSectionRoadData data = editor.ReadRoadData();
        data.LeftCrossfall = c.leftCrossfall;
        data.RightCrossfall = c.rightCrossfall;
        const double w = path.WideningAt(orientSections, r.Progressive);
        // The sign of the widening picks the side and its size is stored without sign: -0.5 gives
        // 0 on the left and 0.5 on the right. Both sides are written each time, so an old value on
        // the other side is cleared.
        data.LeftWidening = w > 0 ? std::abs(w) : 0.0;
        data.RightWidening = w < 0 ? std::abs(w) : 0.0;
        editor.WriteRoadData(data);
    }
}

bool RoadDataHoldCrossfall(const TSectionRoadData &data, double leftCrossfall, double rightCrossfall)
{
    // The file rounds to 3 decimals: half a unit of the last one, and a little for the binary.
    constexpr double kTolerance = 0.0005 + 1e-9;
    const double left = data.Exists ? data.LeftCrossfall : 0.0;
    const double right = data.Exists ? data.RightCrossfall : 0.0;
    // Both sides must agree: 2.3456 on the axis matches a stored 2.346, being 0.0004 apart, but
    // not 2.347.
    return std::fabs(left - leftCrossfall) <= kTolerance && std::fabs(right - rightCrossfall) <= kTolerance;
}

bool WriteSettingOutFiles(const QString &projectFile, const QString &axisName, int axisNumber, const QStringList &layerNames,
                          const std::vector<TSettingOutSection> &sections, QString *error)
{
    try {
        foundation::TListingArchive archive;
        // Read before anything is staged, since the new archive is these lines followed by the two
        // new listings.
        archive.SetProject(projectFile);
        // The archive's other listings first; both listings of the axis then go last, made anew.
        const QStringList kept = archive.LinesWithout({dataTitle(axisName), coordinateTitle(axisName)});
        platform::StagedFile enqFile(AxisPointFileName(projectFile, axisName, QStringLiteral(".ENQ")));
        platform::StagedFile idxFile(AxisPointFileName(projectFile, axisName, QStringLiteral(".IDX")));
        platform::StagedFile stmFile(archive.FileName());
        const std::initializer_list<platform::StagedFile *> files{&enqFile, &idxFile, &stmFile};
        // The first file that failed tells why.
        platform::StagedFile *failed = nullptr;
        // Stops at the first file that does not open; nothing is written then and the commit is
        // not reached.
        for (platform::StagedFile *f : files) {
            if (!f->open()) {
                failed = f;
                break;
            }
        }
        if (!failed) {
            platform::TextLineWriter enq(&enqFile), idx(&idxFile), stm(&stmFile);
            // These lines come from the archive already in its stored form, so they go out
            // directly and not through WriteDocumentLine.
            for (const QString &l : kept)
                stm.line(l);
            writeSettingOut({stm, stm, enq, idx, true}, axisName, axisNumber, layerNames, sections, projectFile);
            // Each writer must finish well before the commit. The chain stops at the first
            // failure, and that file supplies the message.
            if (!enq.finish())
                failed = &enqFile;
            else if (!idx.finish())
                failed = &idxFile;
            else if (!stm.finish())
                failed = &stmFile;
        }
        if (failed) {
            if (error)
                *error = platform::describeFileFailure(failed->failure());
            return false;
        }
        platform::FileFailure failure;
        // The three files are put in place by a single call, after the writers have gone out of
        // scope, so that points and listings stay of the same run.
        if (!platform::commitStagedFiles(files, &failure)) {
            if (error)
                *error = platform::describeFileFailure(failure);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        // Exceptions end here as a false result with their text; the caller may pass no error
        // string.
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

QStringList AxisListingTitles(const QString &axisName)
{
    return {dataTitle(axisName), coordinateTitle(axisName)};
}

QStringList AxisListingHeadings(const QString &axisName)
{
    // writeSettingOut takes these by position, 0 for the section data and 1 for the coordinates,
    // so the order must match AxisListingTitles.
    return {QStringLiteral("\t\t") + tr("DATI PER IL TRACCIAMENTO DELLE SEZIONI DELL ASSE") + QStringLiteral(" : ") + axisName,
            QStringLiteral("\t\t") + tr("COORDINATE DI PROGETTO DELLE SEZIONI DELL ASSE") + QStringLiteral(" : ") + axisName};
}

} // namespace sections
