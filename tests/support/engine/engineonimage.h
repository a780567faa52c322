// An engine drawing on an image, as the CAD window's engine draws on its picture, for tests that
// add records, draw them and look at the pixels.
//
//   testsupport::EngineOnImage s;                       // 201 x 201 pixels, one unit a pixel
//   s.add(testsupport::lineRecord({-50, 0, 0}, {50, 0, 0}));
//   s.render();
//   EXPECT_EQ(s.colourAt(0, 0), QStringLiteral("#ffffff"));
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace testsupport {

class EngineOnImage
{
public:
    struct Setup {
        int width = 201, height = 201; // pixels
        // The world window shown: the default one maps a unit onto a pixel on 201 x 201.
        foundation::TRpoint worldMin{-100, -100, 0};
        foundation::TRpoint worldMax{100, 100, 0};
        bool newDrawing = true;          // open a new drawing and draw it once (the background)
        int32_t background = 0x000000;   // Windows RGB values, as the window passes them
        int32_t foreground = 0xFFFFFF;
    };

    explicit EngineOnImage(const Setup &setup);
    EngineOnImage() : EngineOnImage(Setup{}) {}
    EngineOnImage(const EngineOnImage &) = delete;
    EngineOnImage &operator=(const EngineOnImage &) = delete;

    QImage image;
    QPainter painter;
    kelvast::Tcadeng engine;
    QStringList messages; // every message the engine showed, in order

    // Stores a record in the open drawing without drawing it.
    void add(const drawing::TEntityRecord &record);
    // Draws the whole drawing afresh, as the window's repaint.
    void render();

    // The stored record at index i of the open drawing.
    const drawing::TEntityRecord &record(int32_t i) const;
    // How many records the open drawing holds; -1 while no drawing is open.
    int32_t count() const;

    // The colour ("#rrggbb") of the pixel under a world point.
    QString colourAt(double x, double y) const;
    // How many pixels of the area (all the image by default) differ from the background.
    int litPixels(QRect area = QRect()) const;
};

} // namespace testsupport
