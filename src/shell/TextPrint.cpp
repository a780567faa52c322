#include "shell/TextPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace shell {

namespace {

// How far the text reaches to the right, its lines laid out as they are (in the layout's units).
qreal widestLine(const QTextDocument &doc)
{
    qreal right = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            right = std::max(right, layout->position().x() + line.x() + line.naturalTextWidth());
        }
    }
    return right;
}

// A copy of `text` laid out on `device` as the window shows it, without margins of its own.
std::unique_ptr<QTextDocument> paperCopy(const QTextDocument &text, QPaintDevice *device)
{
    std::unique_ptr<QTextDocument> doc(text.clone());
    for (QTextBlock from = text.begin(), to = doc->begin(); from.isValid() && to.isValid(); from = from.next(), to = to.next())
        to.layout()->setFormats(from.layout()->formats());
    doc->documentLayout()->setPaintDevice(device);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setMargin(0);
    doc->rootFrame()->setFrameFormat(frame);
    return doc;
}

// The page's 2 cm margins, put within the printer's own ones (in device units).
qreal pageMarginX(const QPrinter &printer)
{
    return 2 / 2.54 * printer.logicalDpiX();
}

// The width the text has on the page `layout` (the printer's own margins, or the small ones Qt
// gives a text when the printer has none, and the page's 2 cm margins taken off).
qreal bodyWidth(QPageLayout layout, const QPrinter &printer)
{
    if (layout.margins(QPageLayout::Millimeter).isNull()) {
        layout.setUnits(QPageLayout::Millimeter);
        layout.setMargins(QMarginsF(2, 2, 2, 2));
    }
    return layout.paintRectPixels(printer.resolution()).width() - 2 * pageMarginX(printer);
}

// The scale that brings the widest line of `doc` within `width` (1 when it fits as it is).
double fitScale(QTextDocument &doc, qreal width)
{
    if (width <= 0)
        return 0;
    doc.setPageSize(QSizeF(width, -1));
    const qreal widest = widestLine(doc);
    return widest > width ? width / widest : 1.0;
}

} // namespace

void ProposePrintOrientation(const QTextDocument &text, QPrinter &printer)
{
    const QPageLayout stands = printer.pageLayout();
    QPageLayout turned = stands;
    turned.setOrientation(stands.orientation() == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait);
    std::unique_ptr<QTextDocument> doc = paperCopy(text, &printer);
    const double asItStands = fitScale(*doc, bodyWidth(stands, printer));
    if (asItStands >= 1.0)
        return;
    if (fitScale(*doc, bodyWidth(turned, printer)) > asItStands)
        printer.setPageOrientation(turned.orientation());
}

void PrintTextDocument(const QTextDocument &text, QPrinter &printer)
{
    // A printer without margins of its own gets the small ones Qt gives a text.
    if (printer.pageLayout().margins(QPageLayout::Millimeter).isNull())
        printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    QPainter painter(&printer);
    if (!painter.isActive())
        return;

    // The text is laid out on the printer itself, without margins of its own: the page's 2 cm
    // margins are put around it here, so that they keep their size however the text is scaled.
    std::unique_ptr<QTextDocument> doc = paperCopy(text, painter.device());
    QAbstractTextDocumentLayout *layout = doc->documentLayout();

    const qreal marginX = pageMarginX(printer);
    const qreal marginY = 2 / 2.54 * printer.logicalDpiY();
    const QSizeF page(printer.width(), printer.height());
    const QSizeF body(page.width() - 2 * marginX, page.height() - 2 * marginY);
    if (body.width() <= 0 || body.height() <= 0)
        return;

    // The widest line as the window shows it decides the scale; below the smallest one the lines
    // wrap at the page's width at that scale.
    double scale = fitScale(*doc, body.width());
    if (scale < kSmallestPrintScale) {
        scale = kSmallestPrintScale;
        QTextOption option = doc->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc->setDefaultTextOption(option);
    }
    const QSizeF view(body.width() / scale, body.height() / scale);
    doc->setPageSize(view);

    int fromPage = printer.fromPage(), toPage = printer.toPage();
    if (fromPage == 0 && toPage == 0) {
        fromPage = 1;
        toPage = doc->pageCount();
    }
    fromPage = std::max(1, fromPage);
    toPage = std::min(doc->pageCount(), toPage);
    if (toPage < fromPage)
        return;
    const bool ascending = printer.pageOrder() == QPrinter::FirstPageFirst;
    int index = ascending ? fromPage : toPage;
    const int last = ascending ? toPage : fromPage;

    const QFont numberFont(doc->defaultFont());
    const QFontMetricsF numbers(numberFont, painter.device());
    const QPointF numberAt(page.width() - marginX, page.height() - marginY + numbers.ascent() + 5 * printer.logicalDpiY() / 72.0);
    while (true) {
        // A line the layout put at the top of the next page starts on this page's bottom edge:
        // the page stops a device pixel short of it.
        const QRectF shown(0, (index - 1) * view.height(), view.width(), view.height() - 1);
        painter.save();
        painter.translate(marginX, marginY);
        painter.scale(scale, scale);
        painter.translate(0, -shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        // Black on the paper whatever the desktop's palette.
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.restore();

        const QString number = QString::number(index);
        painter.setFont(numberFont);
        painter.drawText(QPointF(std::round(numberAt.x() - numbers.horizontalAdvance(number)), std::round(numberAt.y())), number);

        if (index == last)
            break;
        index += ascending ? 1 : -1;
        if (!printer.newPage())
            return;
    }
}

} // namespace shell
