// File commands of the window: a new drawing, clearing the entities; open, save, DXF and the
// background join here.
#include "cadserver/window/Fomcad.h"

#include "drawing/core/NRPTraduci.h"

#include <QFileInfo>

namespace kelvast {

using drawing::TranslateText;

void TFormcad::NewDrawing(const QString &prototype)
{
    AbortCommand();
    // A DXF background belongs to the drawing it was loaded for.
    LoadDxfBackground(QString());
    ResetSnapModes();
    if (!prototype.isEmpty() && QFileInfo::exists(prototype))
        notAvailable(TranslateText(QStringLiteral("Apri disegno")));
    m_engine->ResetToNewDrawing();
    fillLayerList();
    updateSurface(QRect());
}

void TFormcad::ClearEntitiesOnly()
{
    AbortCommand();
    m_engine->DxfBackground.reset();
    m_engine->ClearDxfFileList();
    m_engine->NewDrawing();
    m_engine->ApplyLayerVisibility();
    updateSurface(QRect());
}

bool TFormcad::LoadDxfBackground(const QString &fileName)
{
    return m_engine->LoadDxfBackground(fileName);
}

} // namespace kelvast
