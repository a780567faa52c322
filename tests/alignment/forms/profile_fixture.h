// The input of a profile sheet read from a small text fixture (tests/data/alignment/*.profile),
// or built by a test: the sections of an axis with their levels and structures, the grade lines,
// the crossfall nodes, the path and the terrain profiles, as the profile dialog hands them over.
//
// Fixture lines (blank ones and those starting with '#' are skipped):
//   set KEY value                  a setting (DIMTESTO@, SCALAX@, ..., RIGASUPP@ takes the rest)
//   axis NAME KIND
//   layer NAME DRAWN               one per project layer, the ground first
//   section NAME PROGRESSIVE COMMENT LEVEL...   "-" for no comment, "*" for a level not set
//   manhole WIDTH TOP BASE DESCRIPTION          of the section above (trench template too)
//   trench BOTTOM DIAMETER LAYING               a trench template of the section above
//   pier FOOT TOP                               a viaduct pier at the section above
//   vertex LAYER PROGRESSIVE LEVEL RADIUS COMMENT
//   node PROGRESSIVE LEFT RIGHT                 crossfall node (fractions)
//   straight LENGTH | arc LENGTH RADIUS         path elements, one after the other
//   terrain LAYERNAME TICKED X Y X Y ...        a terrain-model profile file of the axis
//   range FIRST LAST
#pragma once

#include "alignment/core/ProfileSheet.h"
#include "alignment/core/curve_stradali.h"
#include "foundation/core/TOPOGTYPES.h"
#include "sections_double.h"
#include "support/core/testsupport.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace testsupport {

class TProfileFixture
{
public:
    TProfileFixture()
    {
        input.sectionProfiles = &sectionLists;
        input.designProfiles = &designLists;
        input.gradeLines = &gradeLines;
        input.sections = &sections;
        input.polFile = dir.filePath(QStringLiteral("PROGETTO.POL"));
        sections.path = &path;
    }
    TProfileFixture(const TProfileFixture &) = delete;

    alignment::TProfileSheetInput input;
    alignment::TProfileLists sectionLists, designLists, gradeLines;
    TAxisSectionsDouble sections;
    alignment::TPercors path;
    double pathEnd = 0;
    QTemporaryDir dir;

    void layer(const QString &name, bool drawn = true)
    {
        input.layerNames << name;
        input.settings.layerDrawn.push_back(drawn);
        input.settings.layerCount = static_cast<int>(input.layerNames.size());
        gradeLines.push_back(std::make_unique<foundation::TlistSezione>());
    }
    // levels: one per layer, NaN for a level not set.
    TSectionDouble &section(const QString &name, double progressive, const std::vector<double> &levels, const QString &comment = {})
    {
        TSectionDouble &s = sections.add(name, progressive, 0, false);
        s.comment = comment;
        for (std::size_t j = 0; j < levels.size(); ++j)
            if (!std::isnan(levels[j])) {
                s.levels[j] = levels[j];
                s.bits |= 1u << j;
            }
        return s;
    }
    void vertex(int layer, double progressive, double level, double radius = 0, const QString &comment = {})
    {
        foundation::TSectionPoint p;
        p.name = comment;
        p.progressive = progressive;
        p.elevation = level;
        p.radius = radius;
        p.flag = 1;
        gradeLines.at(static_cast<std::size_t>(layer))->AddItem(p);
    }
    void straight(double length)
    {
        path.Add(new alignment::Trettifilo(pathEnd, 0, pathEnd + length, 0, pathEnd, 0, 2.5, 2.5, 0));
        pathEnd += length;
    }
    void arc(double length, double radius)
    {
        path.Add(new alignment::TArco(2, 0, 0, 0, 0, 0, 0, 0, 0, radius, 0, length / radius, pathEnd, 60, 0, 2.5, 2.5));
        pathEnd += length;
    }
    void terrain(const QString &layerName, bool ticked, const std::vector<double> &xy)
    {
        input.terrainItems.push_back({layerName, ticked});
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out.setFloatingPointPrecision(QDataStream::DoublePrecision);
        out << static_cast<qint32>(xy.size() / 2);
        for (double v : xy)
            out << v;
        writeBytes(foundation::ProfileFromDtmFileName(input.polFile, input.axis.name, layerName), bytes);
    }

    // The lists the dialog prepares: per layer the section points, and for the design layers
    // the section points followed by the grade line with its vertical curves laid out.
    alignment::TProfileSheetInput &prepare()
    {
        sectionLists.clear();
        designLists.clear();
        const int layers = static_cast<int>(input.layerNames.size());
        for (int j = 0; j < layers; ++j) {
            auto list = std::make_unique<foundation::TlistSezione>();
            for (int row = 1; row < sections.GridRowCount(); ++row) {
                foundation::TSectionPoint p;
                sections.SectionProfilePoint(j, row, p);
                list->AddItem(p);
            }
            auto design = std::make_unique<foundation::TlistSezione>();
            if (j > 0) {
                for (int i = 1; i <= list->count(); ++i) {
                    foundation::TSectionPoint p;
                    list->GetItem(i, p);
                    design->AddItem(p);
                }
                gradeLines[static_cast<std::size_t>(j)]->DensifyCurves(*design);
            }
            sectionLists.push_back(std::move(list));
            designLists.push_back(std::move(design));
        }
        return input;
    }

    // Reads a fixture of tests/data; false (with the line) when a line is not understood.
    bool load(const QString &relative, QString *error = nullptr)
    {
        QFile file(dataPath(relative));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return fail(error, QStringLiteral("cannot open ") + relative);
        QTextStream in(&file);
        TSectionDouble *last = nullptr;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
            const auto d = [&](int i) { return w.value(i).toDouble(); };
            const QString &k = w[0];
            if (k == QLatin1String("set")) {
                if (!setting(w.value(1), line.section(u' ', 2)))
                    return fail(error, line);
            } else if (k == QLatin1String("axis")) {
                input.axis.name = w.value(1);
                input.axis.kind = w.value(2).toInt();
            } else if (k == QLatin1String("layer")) {
                layer(w.value(1), w.value(2) != QLatin1String("0"));
            } else if (k == QLatin1String("section")) {
                std::vector<double> levels;
                for (int i = 4; i < w.size(); ++i)
                    levels.push_back(w[i] == QLatin1String("*") ? std::nan("") : d(i));
                last = &section(w.value(1), d(2), levels, w.value(3) == QLatin1String("-") ? QString() : w.value(3));
            } else if (k == QLatin1String("manhole") && last) {
                last->structure = ManholeStructure(d(1), d(2), d(3), line.section(u' ', 4));
            } else if (k == QLatin1String("trench") && last) {
                alignment::TSimProfiloPlan s = TrenchStructure(d(1), d(2), d(3));
                if (last->structure.hasSymbol) {
                    last->structure.trenchBottom = s.trenchBottom;
                    last->structure.pipeDiameter = s.pipeDiameter;
                    last->structure.pipeBedLevel = s.pipeBedLevel;
                } else {
                    last->structure = s;
                }
            } else if (k == QLatin1String("pier") && last) {
                last->structure = PierStructure(d(1), d(2));
            } else if (k == QLatin1String("vertex")) {
                vertex(w.value(1).toInt(), d(2), d(3), d(4), w.value(5) == QLatin1String("-") ? QString() : w.value(5));
            } else if (k == QLatin1String("node")) {
                sections.crossfall.nodes.push_back({d(1), d(2), d(3), 0, 0});
            } else if (k == QLatin1String("straight")) {
                straight(d(1));
            } else if (k == QLatin1String("arc")) {
                arc(d(1), d(2));
            } else if (k == QLatin1String("terrain")) {
                std::vector<double> xy;
                for (int i = 3; i < w.size(); ++i)
                    xy.push_back(d(i));
                terrain(w.value(1), w.value(2) == QLatin1String("1"), xy);
            } else if (k == QLatin1String("range")) {
                input.firstSection = w.value(1).toInt();
                input.lastSection = w.value(2).toInt();
            } else {
                return fail(error, line);
            }
        }
        input.style = input.axis.kind == 2 ? alignment::TProfileStyle::Network : alignment::TProfileStyle::Road;
        prepare();
        return true;
    }

private:
    static bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }
    bool setting(const QString &key, const QString &value)
    {
        alignment::TProfileSettings &s = input.settings;
        const double v = value.toDouble();
        const bool on = value.trimmed() == QLatin1String("1");
        if (key == QLatin1String("DIMTESTO@")) s.textHeight = v;
        else if (key == QLatin1String("SCALAX@")) s.scaleX = v;
        else if (key == QLatin1String("SCALAY@")) s.scaleY = v;
        else if (key == QLatin1String("DIMRIGO@")) s.rowHeight = v;
        else if (key == QLatin1String("HPAGINA@")) s.pageHeight = v;
        else if (key == QLatin1String("RIGASUPP@")) s.extraRow = value;
        else if (key == QLatin1String("NCIFRE@")) s.decimals = value.toInt();
        else if (key == QLatin1String("FLAGDISLIVELLI@")) s.levelDifferences = on;
        else if (key == QLatin1String("FLAGTRACCIADISLIVELLI@")) s.drawnDifferences = on;
        else if (key == QLatin1String("FLAGPICCHETTIVERT@")) s.verticalStakes = on;
        else if (key == QLatin1String("DIMSIM@")) s.symbolSize = v;
        else return false;
        return true;
    }
};

} // namespace testsupport
