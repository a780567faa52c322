/*
 * Sets up an image, a painter on it and an engine that draws through the painter, then lets tests
 * add records, redraw and read the pixels back. Adding a record does not change the image;
 * render() must run before the pixel queries can show it. Missing drawings and records are
 * reported as test failures without stopping the test.
 */
#include "support/engine/engineonimage.h"

#include <QColor>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

QImage blankImage(const EngineOnImage::Setup &setup)
{
    QImage image(setup.width, setup.height, QImage::Format_RGB32);
    // Windows RGB keeps red in the low byte.
    const int32_t bg = setup.background;
    // For example 0x0000FF gives QColor(255, 0, 0), which is red.
    image.fill(QColor(bg & 0xFF, (bg >> 8) & 0xFF, (bg >> 16) & 0xFF));
    return image;
}

bool samePoint(const foundation::TRpoint &a, const foundation::TRpoint &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// The members are built in their declared order, image, painter, engine, because each needs the
// one before it. Destruction runs backwards, so the painter ends before its image goes.
EngineOnImage::EngineOnImage(const Setup &setup)
    : image(blankImage(setup)),
      painter(&image),
      engine(&painter, setup.width, setup.height, setup.background, setup.foreground)
{
    // Connected before the steps below, so that messages from fitting the scale or opening the
    // drawing are collected too.
    engine.OnMessage = [this](const QString &m) { messages << m; };
    // The engine starts on the default window; a scale is fitted (and announced) only for another.
    if (!samePoint(setup.worldMin, engine.WorldMin) || !samePoint(setup.worldMax, engine.WorldMax)) {
        engine.WorldMin = setup.worldMin;
        engine.WorldMax = setup.worldMax;
        engine.FitScale();
    }
    if (setup.newDrawing) {
        engine.NewDrawing();
        render();
    }
}

void EngineOnImage::add(const drawing::TEntityRecord &record)
{
    if (!engine.Entities) {
        ADD_FAILURE() << "no drawing is open to add a record to";
        return;
    }
    engine.Entities->AddRecord(record);
}

void EngineOnImage::render()
{
    engine.Redraw(true);
}

const drawing::TEntityRecord &EngineOnImage::record(int32_t i) const
{
    const drawing::TEntityRecord *r = engine.Entities ? engine.Entities->RecordAt(i) : nullptr;
    if (!r) {
        // A reference must refer to something: the failure is reported, the test goes on.
        static const drawing::TEntityRecord none;
        ADD_FAILURE() << "no stored record at " << i;
        return none;
    }
    return *r;
}

int32_t EngineOnImage::count() const
{
    return engine.Entities ? engine.Entities->Count() : -1;
}

QString EngineOnImage::colourAt(double x, double y) const
{
    QPoint px;
    // The world point must fall on the image, as pixel() needs a valid position.
    engine.WorldToScreen({x, y, 0}, px);
    return QColor(image.pixel(px)).name();
}

int EngineOnImage::litPixels(QRect area) const
{
    if (area.isNull())
        area = image.rect();
    const int32_t bg = engine.BackgroundColour;
    // qRgb() sets full alpha, as pixel() does for an RGB32 image, so whole values can be compared.
    const QRgb background = qRgb(bg & 0xFF, (bg >> 8) & 0xFF, (bg >> 16) & 0xFF);
    int n = 0;
    // bottom() and right() are the last row and column inside the area, hence <=: a width of 201
    // from 0 runs over 0 to 200.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) != background;
    return n;
}

} // namespace testsupport
