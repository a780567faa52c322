// The command line's word table. A new command is one row here and one routine in the file of
// its family; the comment after each row names that family:
//   view      FomcadView.cpp       zoom, pan, redraw, undo, point queries
//   edit      FomcadEdit.cpp       erase, move, rotate, scale, mirror, copy, trim, ...
//   draw      FomcadDraw.cpp       line, polyline, arc, circle, text, dimensions, ...
//   settings  FomcadSettings.cpp   layers, variables, printing, hidden lines, memory, drawing modes
//   groups    FomcadGroups.cpp     group, block, symbol insertion
//   query     FomcadQuery.cpp      distance, area, identification
//   shapes    FomcadShapes.cpp     polyline edit, divide, arrays, hatch, copy properties
//   exchange  FomcadExchange.cpp   section properties and the structural exchange
//   clipboard FomcadClipboard.cpp  clipboard copies and pastes
// (files the families have not started yet are made with their first command).
#include "cadserver/window/Fomcad_p.h"

namespace kelvast {

const QList<TCommandWord> &commandTable()
{
    static const QList<TCommandWord> table = {
        {{"ZOOM"}, "CommandZoom", &TFormcad::CommandZoom},                                              // view
        {{"PAN"}, "CommandPan", &TFormcad::CommandPan},                                                // view
        {{"RIDISEGNA", "REGEN"}, "CommandRedraw", &TFormcad::CommandRedraw},    // view
        {{"A", "U"}, "CommandUndo", &TFormcad::CommandUndo},                    // view
        {{"CANCELLA", "ERASE"}, "CommandErase", &TFormcad::CommandErase},                                // edit
        {{"SPOSTA", "MOVE"}, "CommandMove", &TFormcad::CommandMove},             // edit
        {{"RUOTA", "ROTATE"}, "CommandRotate", &TFormcad::CommandRotate},                                 // edit
        {{"SERIE", "ARRAY"}, "CommandArray", &TFormcad::CommandArray},                                   // shapes
        {{"PROPRIETA", QStringLiteral("PROPRIET\u00E0"), "CAMBIA", "PROPERTIE", "CHANGE", "PROPERTIES", "PROPRIETA'"},
         "CommandProperties", &TFormcad::CommandProperties},                                                  // edit
        {{"DIMTESTI", "DIMTEXT"}, "CommandDimText", &TFormcad::CommandDimText},                            // edit
        {{"OFFSET", "SFALSAMENTO"}, "CommandOffset", &TFormcad::CommandOffset},                           // edit
        {{"SCALA", "SCALE"}, "CommandScale", &TFormcad::CommandScale},                                   // edit
        {{"SPECCHIO", "MIRROR"}, "CommandMirror", &TFormcad::CommandMirror},                              // edit
        {{"COPIA", "COPY"}, "CommandCopy", &TFormcad::CommandCopy},                                     // edit
        {{"DDEDIT"}, "CommandEditText", &TFormcad::CommandEditText},                                        // edit
        {{"EDITPL", "PEDIT"}, "CommandEditPolyline", &TFormcad::CommandEditPolyline},                           // shapes
        {{"SPEZZATUTTO", "TRIMALL"}, "CommandTrimAll", &TFormcad::CommandTrimAll},                         // edit
        {{"TAGLIA", "TRIM"}, "CommandTrim", &TFormcad::CommandTrim},                                    // edit
        {{"RACCORDO", "FILLET"}, "CommandFillet", &TFormcad::CommandFillet},                              // edit
        {{"CIMA", "CHAMFER"}, "CommandChamfer", &TFormcad::CommandChamfer},                                // edit
        {{"ESTENDE", "EXTEND"}, "CommandExtend", &TFormcad::CommandExtend},                               // edit
        {{"STIRA", "STRETCH"}, "CommandStretch", &TFormcad::CommandStretch},                               // edit
        {{"COLLASSA2D", "FLAT2D"}, "CommandFlat2D", &TFormcad::CommandFlat2D},                            // edit
        {{"ESPLODI", "EXPLODE"}, "CommandExplode", &TFormcad::CommandExplode},                             // edit
        {{"LINEA", "LINE"}, "CommandLine", &TFormcad::CommandLine},                                     // draw
        {{"PLINEA", "PLINE"}, "CommandPolyline", &TFormcad::CommandPolyline},                               // draw
        {{"SPLINE"}, "CommandSpline", &TFormcad::CommandSpline},                                          // draw
        {{"HSPLINE"}, "CommandHermiteSpline", &TFormcad::CommandHermiteSpline},                                  // draw
        {{"RETTANGOLO", "RECTANGLE"}, "CommandRectangle", &TFormcad::CommandRectangle},                      // draw
        {{"RETTANGOLOP", "RETTANGLEFILL"}, "CommandFilledRectangle", &TFormcad::CommandFilledRectangle},           // draw
        {{"POLIGONO", "POLYGON"}, "CommandPolygon", &TFormcad::CommandPolygon},                            // draw
        {{"POLIG", "POLYG"}, "CommandFilledPolygon", &TFormcad::CommandFilledPolygon},                           // draw
        {{"RETTANGOLORUOTATO"}, "CommandRotatedRectangleDraw", &TFormcad::CommandRotatedRectangleDraw},                 // draw
        {{"ARCO", "ARC"}, "CommandArc", &TFormcad::CommandArc},                                        // draw
        {{"CERCHIO", "CIRCLE"}, "CommandCircle", &TFormcad::CommandCircle},                               // draw
        {{"ELLISSE", "ELLIPSE"}, "CommandEllipse", &TFormcad::CommandEllipse},                             // draw
        {{"TESTO", "TEXT"}, "CommandText", &TFormcad::CommandText},                                     // draw
        {{"QUOTA", "DIM"}, "CommandDim", &TFormcad::CommandDim},                                       // draw
        {{"DIMANGOLO", "DIMANGLE"}, "CommandDimAngle", &TFormcad::CommandDimAngle},                         // draw
        {{"RETINO", "HATCH"}, "CommandHatch", &TFormcad::CommandHatch},                                  // shapes
        {{"SQUADRO", "SQUARE"}, "CommandSquare", &TFormcad::CommandSquare},                               // draw
        {{"RETICOLO"}, "CommandReticolo", &TFormcad::CommandReticolo},                                      // draw
        {{"NODO", "POINT"}, "CommandPoint", &TFormcad::CommandPoint},                                    // draw
        {{"SOLID"}, "CommandSolid", &TFormcad::CommandSolid},                                            // draw
        {{"DIVIDI", "DIVIDE"}, "CommandDivide", &TFormcad::CommandDivide},                                // shapes
        {{"3DFACE"}, "Command3DFace", &TFormcad::Command3DFace},                                          // draw
        {{"REVSURF"}, "CommandRevSurf", &TFormcad::CommandRevSurf},                                        // draw
        {{"LAYER"}, "CommandLayer", &TFormcad::CommandLayer},                                            // settings
        {{"MODIVAR", "SETVAR"}, "CommandModivar", &TFormcad::CommandModivar},                              // settings
        {{"COPIACLIP", "COPYCLIP"}, "CommandCopyClip", &TFormcad::CommandCopyClip},                         // settings
        {{"STAMPA", "PRINT"}, "CommandPrint", &TFormcad::CommandPrint},                                  // settings
        {{"NASCONDI", "HIDE"}, "CommandHide", &TFormcad::CommandHide},                                  // settings
        {{"RAGGRUPPA", "GROUP"}, "CommandGroup", &TFormcad::CommandGroup},                               // groups
        {{"BLOCCO", "BLOCK"}, "CommandBlock", &TFormcad::CommandBlock},                                  // groups
        {{"INSERISCI", "INSERT"}, "CommandInsertSymbol", &TFormcad::CommandInsertSymbol},                       // groups
        {{"DIST"}, "CommandDist", &TFormcad::CommandDist},                      // query
        {{"AREA"}, "CommandArea", &TFormcad::CommandArea},                      // query
        {{"ID"}, "CommandId", &TFormcad::CommandId},                            // query
        {{"INERZIE"}, "CommandInertia", &TFormcad::CommandInertia},                                      // exchange
        {{"CORRISPROP", "COPYPROP"}, "CommandCopyProperties", &TFormcad::CommandCopyProperties},                  // shapes
        {{"PURGE", "COMPATTA"}, "CommandPurge", &TFormcad::CommandPurge},                                // settings
        {{"SYSINFO", "INFOSISTEMA"}, "CommandSysInfo", &TFormcad::CommandSysInfo},                         // settings
        {{"COPIACLIPSELEZIONE"}, "CommandCopyClipSelection", &TFormcad::CommandCopyClipSelection},                   // clipboard
        {{"INCOLLACLIPB"}, "CommandPasteClipboard", &TFormcad::CommandPasteClipboard},                            // clipboard
        {{"RETTANGOLOBXH"}, "CommandRectangleBxH", &TFormcad::CommandRectangleBxH},                             // draw
        {{"ELLISSE5P"}, "CommandEllipse5P", &TFormcad::CommandEllipse5P},                                    // draw
        {{"GRIGLIAXY"}, "CommandGridXY", &TFormcad::CommandGridXY},                                       // draw
        {{"SETCERCHIO3D"}, "SetCircles3D", &TFormcad::SetCircles3D},            // settings
        {{"SETCERCHIO2D"}, "SetCircles2D", &TFormcad::SetCircles2D},            // settings
    };
    return table;
}

} // namespace kelvast
