// Enhanced metafiles of the drawing: the vector pictures the clipboard and other programs take.
// TCad_metafile draws a box of an engine's drawing into one; WriteEmfPage writes a printer page.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kelvast {

class TCad_metafile
{
public:
    // The box between the corners (the engine's stored coordinates) of the engine's drawing,
    // as a metafile of width x height screen pixels; in black and white every layer is black.
    // The engine's entity list and DXF background are drawn where they are, never copied.
    TCad_metafile(Tcadeng &engine, int width, int height, bool blackAndWhite, const TRpoint &cornerA, const TRpoint &cornerB);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The whole file (empty when it could not be made).
    const QByteArray &Bytes() const { return m_bytes; }
    // The same picture as a bitmap, for programs that take no metafile.
    const QImage &Picture() const { return m_picture; }

private:
    int m_width = 0;
    int m_height = 0;
    QByteArray m_bytes;
    QImage m_picture;
};

// Draws what the engine holds now (world window, layers, clipping) onto a metafile page of
// deviceWidth x deviceHeight pixels with logicalWidth x logicalHeight logical units (tenths of a
// millimetre) and writes it under fileName; a failure leaves no file and says why.
bool WriteEmfPage(Tcadeng &engine, const QString &fileName, int deviceWidth, int deviceHeight, int logicalWidth,
                  int logicalHeight, bool recomputeClip, QString *failure);

// The metafile of a box copy and the bitmap beside it go to the system clipboard.
void PutMetafileOnClipboard(const TCad_metafile &metafile);

// The size of a clipboard copy of a box w x h: the longer side is the screen's shorter side
// (d pixels), the proportions are kept. False for a box without height or width.
bool ClipboardCopySize(double boxWidth, double boxHeight, int d, int &width, int &height);

} // namespace kelvast
