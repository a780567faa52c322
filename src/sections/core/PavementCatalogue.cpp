/*
 * Locates the pavement catalogue on disk and turns its text cells into layer thicknesses. Loading
 * and storing work on an ini file the caller has opened and on a section name built from three
 * numbers. Cells stay text in the grid, so "*" and the original spelling can be written back as
 * read. They become numbers in RowThicknesses, whose result PavementRowAcceptable can then judge.
 * The fixed lists of choices are built on first use and returned by reference.
 */
#include "sections/core/PavementCatalogue.h"

#include "foundation/core/BigIni.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace sections {

namespace {

const QString kExtension = QStringLiteral(".^ARCHPAV##");

// Row and column count from 1: row 2, column 3 gives "dato2@3".
QString cellKey(int row, int col)
{
    return QStringLiteral("dato") + QString::number(row) + u'@' + QString::number(col);
}

} // namespace

QString PavementCatalogueFile()
{
    QString baseName = platform::changeFileExt(QFileInfo(platform::executablePath()).fileName(), QString());
    if (baseName.isEmpty())
        baseName = QStringLiteral("terravox");
    const QString path = platform::settingsFilePath(baseName, kExtension);
    // Only a missing file triggers the copy, so a catalogue the user already has is not replaced
    // by the shipped one.
    if (!QFileInfo::exists(path)) {
        const QString shipped = platform::findFileCaseless(platform::dataFolder() + u'/' + baseName + kExtension);
        // A copy that cannot be made leaves the catalogue to start empty, as without a shipped one.
        if (QByteArray bytes; !shipped.isEmpty() && platform::readFileBytes(shipped, bytes))
            platform::writeFileAtomic(path, bytes);
    }
    return path;
}

const QStringList &PavementRoadTypes()
{
    static const QStringList items = {
        QStringLiteral("Autostrade Extraurbana"),        QStringLiteral("Autostrade Urbana"),
        QStringLiteral("Strade Extraurbane a forte traffico"), QStringLiteral("Strade Extraurbane ordinarie"),
        QStringLiteral("Strade Extraurbane turistiche"), QStringLiteral("Strade Urbane di scorrimento"),
        QStringLiteral("Strade Urbane di quartiere"),    QStringLiteral("Corsie preferenziali")};
    return items;
}

const QStringList &PavementTypes()
{
    static const QStringList items = {QStringLiteral("Flessibile"), QStringLiteral("Semirigida")};
    return items;
}

const QStringList &PavementSubgrades()
{
    static const QStringList items = {QStringLiteral("Buono         1500 Kg/cmq"), QStringLiteral("Medio            900 kg/cmq"),
                                      QStringLiteral("Scadente       300 kg/cmq")};
    return items;
}

const QStringList &PavementPasses()
{
    static const QStringList items = {QStringLiteral("400.000"),    QStringLiteral("1.500.000"),  QStringLiteral("4.000.000"),
                                      QStringLiteral("10.000.000"), QStringLiteral("25.000.000"), QStringLiteral("45.000.000")};
    return items;
}

// The numbers go in as given, without a range check: 1, 2, 3 give "STRADA@1_PAVIM@2_SOTTOF@3".
QString PavementSectionName(int road, int pavement, int subgrade)
{
    return QStringLiteral("STRADA@") + QString::number(road) + QStringLiteral("_PAVIM@") + QString::number(pavement)
           + QStringLiteral("_SOTTOF@") + QString::number(subgrade);
}

TPavementGrid LoadPavementGrid(foundation::TBigIniFile &ini, const QString &section)
{
    TPavementGrid grid;
    for (int row = 1; row <= kTrafficClassCount; ++row)
        for (int col = 1; col <= kPavementLayerCount; ++col)
            grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] =
                ini.ReadString(section, cellKey(row, col), QStringLiteral("*"));
    return grid;
}

// Writes all 30 cells, "*" included, so no earlier value of a cell survives beside the new ones.
void StorePavementGrid(foundation::TBigIniFile &ini, const QString &section, const TPavementGrid &grid)
{
    for (int row = 1; row <= kTrafficClassCount; ++row)
        for (int col = 1; col <= kPavementLayerCount; ++col)
            ini.WriteString(section, cellKey(row, col), grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)]);
}

TPavementLayers RowThicknesses(const TPavementGrid &grid, int row)
{
    TPavementLayers layers;
    // A row outside 1..6 gives all zeros, which PavementRowAcceptable refuses.
    if (row < 1 || row > kTrafficClassCount)
        return layers;
    for (int col = 0; col < kPavementLayerCount; ++col) {
        bool ok = false;
        const double v = grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)].trimmed().toDouble(&ok);
        layers.values[static_cast<std::size_t>(col)] = ok && std::isfinite(v) ? v : 0.0;
    }
    return layers;
}

bool PavementRowAcceptable(const TPavementLayers &layers)
{
    // The limit sits just under 0.01, so a thickness of 0.01 passes despite binary rounding. The
    // other layers are not looked at and may be 0.
    return layers.values[0] >= 0.0099;
}

} // namespace sections
