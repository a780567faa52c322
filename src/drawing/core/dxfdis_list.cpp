// A record list read from one DXF file, with its own layer table.
#include "drawing/core/dxfdis.h"
#include "drawing/core/dxfdrvw.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>

namespace drawing {

TDXFList::TDXFList(const QString &fileName, double scale, const TLayerTable *table, QString &fontName,
                   const TWarning &warn)
    : LayerTable(std::make_unique<TLayerTable>())
{
    if (table) {
        *LayerTable = *table;
    } else {
        for (int i = 0; i < 1000; ++i) {
            TLayerRecord &l = (*LayerTable)[i];
            l = TLayerRecord{};
            l.setName(QString::number(i));
            l.setPenColour(0);
            l.setPenStyle(0);
            l.setPenWidth(1);
            l.setBrushColour(0);
            l.setBrushStyle(0);
            l.setVisible(1);
        }
    }
    double cell = 0;
    TDxfReadArgs args;
    args.target = this;
    args.layers = LayerTable.get();
    args.ownLayers = table == nullptr;
    args.usedLayers = args.ownLayers;
    args.names = &LayerNames;
    args.colours = &LayerColours;
    args.scale = scale;
    args.textHeight = &cell;
    args.extents = &Extents;
    args.fontName = &fontName;
    QString incomplete;
    args.incomplete = &incomplete;
    args.leftOut = &LeftOut;
    try {
        ReadDxf(fileName, args);
        if (!incomplete.isEmpty()) {
            if (warn)
                warn(incomplete);
            else
                qWarning("%s", qPrintable(incomplete));
        }
    } catch (...) {
        const QString message = QStringLiteral("ERROR READER DXF FILE ");
        if (warn)
            warn(message);
        else
            qWarning("%s", qPrintable(message + fileName));
    }
    // A fresh table has taken the file's colours with its names as the read ended.
}

TDXFList::~TDXFList() = default;

int32_t TDXFList::AciToColor(int32_t colour)
{
    // The writer's table: what it writes a colour as reads back as that table's colour. 7 is
    // black on the drawing's white, as the writer writes black.
    if (colour < 1 || colour > 255 || colour == 7)
        return 0;
    return DxfStandardColour(colour);
}

bool DxfTakeLayerColour(TLayerRecord &layer, int32_t number)
{
    const int32_t n = std::abs(number);
    if (n < 1 || n > 255)
        return false;
    if (DxfColourNumber(layer.penColour()) == n)
        return false;
    const int32_t rgb = TDXFList::AciToColor(n);
    layer.setPenColour(rgb);
    layer.setBrushColour(rgb);
    return true;
}

} // namespace drawing
