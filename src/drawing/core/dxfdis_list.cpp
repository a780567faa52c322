// A record list read from one DXF file, with its own layer table.
#include "drawing/core/dxfdis.h"

#include <QtGlobal>
#include <algorithm>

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
    args.names = &LayerNames;
    args.colours = &LayerColours;
    args.scale = scale;
    args.textHeight = &cell;
    args.extents = &Extents;
    args.fontName = &fontName;
    QString incomplete;
    args.incomplete = &incomplete;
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
    if (!table) {
        const int n = std::min<int>(1000, static_cast<int>(std::min<qsizetype>(LayerNames.size(), LayerColours.size())));
        for (int i = 0; i < n; ++i) {
            const int32_t rgb = AciToColor(LayerColours[static_cast<std::size_t>(i)]);
            (*LayerTable)[i].setPenColour(rgb);
            (*LayerTable)[i].setBrushColour(rgb);
        }
    }
}

TDXFList::~TDXFList() = default;

int32_t TDXFList::AciToColor(int32_t colour)
{
    auto rgb = [](int r, int g, int b) { return static_cast<int32_t>(r | (g << 8) | (b << 16)); };
    switch (colour) {
    case 1: return rgb(255, 0, 0);
    case 2: return rgb(255, 255, 0);
    case 3: return rgb(0, 255, 0);
    case 4: return rgb(0, 255, 255);
    case 5: return rgb(0, 0, 255);
    case 6: return rgb(255, 0, 255);
    case 8: return rgb(128, 128, 128);
    case 9: return rgb(192, 192, 192);
    default: return 0;
    }
}

} // namespace drawing
