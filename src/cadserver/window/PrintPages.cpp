#include "cadserver/window/PrintPages.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace kelvast {

bool ReadDecimal(const QString &text, double &value)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ScaleChoiceValue(int scaleIndex, const QString &scaleText, int unitIndex, double &value)
{
    if (unitIndex < 0 || scaleIndex < 0)
        return false;
    double mmPerUnit = 1000;
    for (int i = 0; i < unitIndex; ++i)
        mmPerUnit /= 10;
    if (scaleIndex == 0) {
        value = 1.0;
        return true;
    }
    if (scaleIndex == 1) {
        value = 0;
        return true;
    }
    const int colon = scaleText.indexOf(u':');
    double n = 0;
    if (colon < 0 || !ReadDecimal(scaleText.mid(colon + 1), n) || n <= 0)
        return false;
    value = mmPerUnit / n;
    return true;
}

TPageGrid PageGrid(double plotScale, int horzSizeMm, int vertSizeMm, double width, double height, bool tiled)
{
    TPageGrid g;
    if (plotScale < kNoPlotScale)
        return g;
    g.pageWidth = horzSizeMm / plotScale / 10;
    g.pageHeight = vertSizeMm / plotScale / 10;
    if (!tiled)
        return g;
    // Counted in 64 bits and saturated: a small scale on a large drawing may ask for more pages
    // than any number holds; the caller refuses anything above kMaxPrintPages.
    auto count = [](double size, double page) -> int64_t {
        if (!(page > 0) || !std::isfinite(size / page))
            return INT64_MAX / 4;
        // As many pages as the size needs: a drawing exactly two pages wide takes two (a
        // rounding crumb of the division is no page), and an empty one still gets one page.
        const double q = std::fabs(size) / page;
        const double n = std::ceil(q - 1e-9 * std::max(1.0, q));
        return n >= 1e15 ? INT64_MAX / 4 : std::max<int64_t>(1, static_cast<int64_t>(n));
    };
    g.columns = count(width, g.pageWidth);
    g.rows = count(height, g.pageHeight);
    if (g.columns > INT32_MAX || g.rows > INT32_MAX) {
        g.columns = std::min<int64_t>(g.columns, INT32_MAX);
        g.rows = std::min<int64_t>(g.rows, INT32_MAX);
    }
    return g;
}

void PreparePrintLayers(const drawing::TLayerTable &source, drawing::TLayerTable &out, bool colour)
{
    out = source;
    auto onPaper = [colour](int32_t c) -> int32_t {
        if (!colour)
            return 0;
        return int64_t{0xFFFFFF} - int64_t{c} < 6 ? 0 : c;
    };
    for (size_t i = 0; i < out.size(); ++i) {
        drawing::TLayerRecord &l = out[i];
        if (l.penStyle() == 0)
            l.setPenWidth(source[i].penWidth() * 2);
        l.setPenColour(onPaper(l.penColour()));
        l.setBrushColour(onPaper(l.brushColour()));
    }
}

QString EmfFileName(const QString &name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    return stem + QStringLiteral(".EMF");
}

int32_t TractorPaperLength(double plotScale, double width, double height, bool portrait)
{
    const double along = portrait ? height : width;
    const double length = std::round(plotScale * along * 100) + 300;
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

} // namespace kelvast
