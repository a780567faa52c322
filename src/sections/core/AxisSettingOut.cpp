#include "sections/core/AxisSettingOut.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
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
    return QString::number(v, 'f', 5);
}

// The parts one after the other in one string allocated once at its length.
QString joined(std::initializer_list<QStringView> parts)
{
    qsizetype length = 0;
    for (const QStringView part : parts)
        length += part.size();
    QString text(length, Qt::Uninitialized);
    QChar *at = text.data();
    for (const QStringView part : parts)
        at = std::copy(part.begin(), part.end(), at);
    return text;
}

QString integerText(long long value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return QString::fromLatin1(digits, static_cast<qsizetype>(end - digits));
}

} // namespace

TSettingOut BuildSettingOut(const QString &axisName, int axisNumber, const QStringList &layerNames,
                            const std::vector<TSettingOutSection> &sections, const QString &projectFile)
{
    TSettingOut out;
    out.dataTitle = tr("DATI SEZIONI ASSE") + QStringLiteral(" :") + axisName;
    QStringList &a = out.dataListing;
    a << QStringLiteral(" ") << QStringLiteral(" ")
      << QStringLiteral("\t\t") + tr("DATI PER IL TRACCIAMENTO DELLE SEZIONI DELL ASSE") + QStringLiteral(" : ") + axisName
      << QStringLiteral(" ");
    QString header = QStringLiteral("SEZ\tPROG.\tE\tN\t") + tr("TANGENTE") + u'\t' + tr("Q.TERR.") + u'\t' + tr("Q.PROG.");
    for (int layer = 2; layer < layerNames.size(); ++layer)
        header += QStringLiteral("\tQ.") + layerNames[layer].left(6);
    a << header;
    for (const TSettingOutSection &s : sections) {
        QString line = s.name + u'\t' + s.progressiveCell + u'\t' + f3(s.origin.e) + u'\t' + f3(s.origin.n) + u'\t'
                       + f5(s.origin.azimuthGon) + u'\t';
        for (int layer = 0; layer < layerNames.size(); ++layer) {
            const double level = layer < static_cast<int>(s.levels.size()) ? s.levels[static_cast<std::size_t>(layer)] : 0.0;
            line += f3(level) + u'\t';
        }
        a << line;
    }

    out.coordinateTitle = tr("COORDINATE PROGETTO ASSE") + QStringLiteral(" :") + axisName;
    QStringList &b = out.coordinateListing;
    b << QStringLiteral(" ") << QStringLiteral(" ")
      << QStringLiteral("\t\t") + tr("COORDINATE DI PROGETTO DELLE SEZIONI DELL ASSE") + QStringLiteral(" : ") + axisName
      << QStringLiteral(" ");
    foundation::WriteIdxHeader(out.idx, projectFile);
    // Every list sized once for all the points: a save of thousands of sections of tens of points
    // each would otherwise spend its time moving them as the lists grow. Each point's numbers are
    // written once and shared by the three files.
    std::size_t points = 0;
    for (const TSettingOutSection &s : sections)
        points += s.points.size();
    const auto count = static_cast<qsizetype>(points);
    const auto sectionCount = static_cast<qsizetype>(sections.size());
    b.reserve(b.size() + 4 * sectionCount + count);
    out.enq.reserve(7 * count);
    out.idx.reserve(out.idx.size() + count + 2);
    const QString sectionWord = tr("SEZIONE") + QStringLiteral(" :");
    const QString pointsHeading = QStringLiteral("n°\t\tProg\t\tE\t\tN\t\tQ");
    const QString tabs = QStringLiteral("\t\t");
    const QString no = QStringLiteral("NO");
    const QString axisPrefix = QString::number(axisNumber) + u'_';
    // The numbers of the points within a section, the same few for every section.
    std::vector<QString> pointNumbers;
    int running = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const TSettingOutSection &s = sections[i];
        const int row = static_cast<int>(i) + 1;
        const QString rowText = QString::number(row);
        const QString rowPrefix = rowText + u'_';
        const QString pointWord = QStringLiteral("Sez.") + rowText + QStringLiteral("Prog. dall asse :");
        b << sectionWord + s.name + QStringLiteral(" Prog. ") + f3(s.progressive);
        b << pointsHeading;
        while (pointNumbers.size() < s.points.size())
            pointNumbers.push_back(QString::number(pointNumbers.size() + 1));
        for (std::size_t k = 0; k < s.points.size(); ++k) {
            const TSettingOutPoint &p = s.points[k];
            ++running;
            const QString &kText = pointNumbers[k];
            const QString offset = f3(p.offset), e = f3(p.e), n = f3(p.n), q = f3(p.q);
            b << joined({kText, tabs, offset, tabs, e, tabs, n, tabs, q});
            const QString pointName = joined({rowPrefix, kText});
            out.enq << integerText(running) << joined({axisPrefix, pointName}) << e << n << q << no << joined({pointWord, offset});
            foundation::WriteIdxPoint(running, pointName, e, out.idx, q, n);
        }
        b << QString(71, u'_') << QStringLiteral(" ");
    }
    foundation::WriteIdxFooter(out.idx);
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
        for (int layer = 0; layer < layerCount; ++layer)
            s.levels.push_back((r.LevelFlags & WithLayerBit(0, layer)) != 0 ? RecordLevel(layer, r) : 0.0);
        if (rows.ListRow(n) > 0) {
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
        TSectionRoadData data = editor.ReadRoadData();
        data.LeftCrossfall = c.leftCrossfall;
        data.RightCrossfall = c.rightCrossfall;
        const double w = path.WideningAt(orientSections, r.Progressive);
        data.LeftWidening = w > 0 ? std::abs(w) : 0.0;
        data.RightWidening = w < 0 ? std::abs(w) : 0.0;
        editor.WriteRoadData(data);
    }
}

bool WriteSettingOutFiles(const QString &projectFile, const QString &axisName, const TSettingOut &out, QString *error)
{
    try {
        foundation::TListingArchive archive;
        archive.SetProject(projectFile);
        // Both listings go into the archive with the point files, all placed together.
        const QStringList stm =
            archive.LinesWithDocuments({{out.dataTitle, out.dataListing}, {out.coordinateTitle, out.coordinateListing}});
        return platform::writeTextFamily({{AxisPointFileName(projectFile, axisName, QStringLiteral(".ENQ")), out.enq},
                                          {AxisPointFileName(projectFile, axisName, QStringLiteral(".IDX")), out.idx},
                                          {archive.FileName(), stm}},
                                         error);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

} // namespace sections
