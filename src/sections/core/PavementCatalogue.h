// The catalogue of standard pavements shared by all projects: per road type, pavement type and
// subgrade, the layer thicknesses of six traffic classes.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace foundation {
class TBigIniFile;
}

namespace sections {

inline constexpr int kTrafficClassCount = 6;
inline constexpr int kPavementLayerCount = 5;

// The thicknesses of one row: wearing course, binder, base, granular sub-base, cement-bound.
struct TPavementLayers {
    std::array<double, kPavementLayerCount> values{};
};

// Rows 1..6 (traffic classes) by columns 1..5 (layers), as the file holds them ("*": none).
using TPavementGrid = std::array<std::array<QString, kPavementLayerCount>, kTrafficClassCount>;

// The catalogue in the user's settings folder, named like the executable. When it is not there
// yet and the program ships one in its data folder, the shipped one is copied there first; the
// data folder itself is never written.
QString PavementCatalogueFile();

const QStringList &PavementRoadTypes();
const QStringList &PavementTypes();
const QStringList &PavementSubgrades();
// Passes of the six traffic classes, the grid's first column.
const QStringList &PavementPasses();

QString PavementSectionName(int road, int pavement, int subgrade);
// Every cell of the section; "*" for a key that is absent.
TPavementGrid LoadPavementGrid(foundation::TBigIniFile &ini, const QString &section);
void StorePavementGrid(foundation::TBigIniFile &ini, const QString &section, const TPavementGrid &grid);
// The numbers of row 1..6 ('.' as decimal point); a cell that is no number gives 0.
TPavementLayers RowThicknesses(const TPavementGrid &grid, int row);
// Only a row with a wearing course of at least 0.0099 can be taken.
bool PavementRowAcceptable(const TPavementLayers &layers);

} // namespace sections
