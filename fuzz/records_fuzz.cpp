// Any bytes as a record file and as a settings file: read, walk every record, write back.
#include "drawing/core/CurveObj.h"
#include "drawing/core/cadMemlist.h"
#include "drawing/core/cadWcp.h"
#include "drawing/core/cad_librerie.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

using namespace drawing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TWcpSettings settings;
    // The encoded bytes are not compared with the input: what is tried is that any settings the
    // decoder accepts can also be encoded.
    if (DecodeWcp(bytes, settings))
        (void)EncodeWcp(settings);

    const QString name = dir.filePath(QStringLiteral("F.DIS"));
    {
        // WriteOnly alone truncates in Qt, so no earlier input shows through, and the block closes
        // the file before LoadFromFile opens it by name.
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(bytes);
    }
    TcadList list;
    int32_t err = 0;
    try {
        list.LoadFromFile(name, err);
    } catch (const EDrawingFile &) {
        return 0;
    }
    TListaVerticiPolilinea vertices;
    TMatrix3 turn;
    AxisRotationMatrix({0, 0, 0}, {1, 2, 3}, turn, 0.7);
    for (int32_t i = 0; i <= list.LastIndex(); ++i) {
        // Works on a copy and puts it back at the same index, so the loop's end stays put and
        // SaveToFile writes the scaled and turned records.
        TEntityRecord r = *list.RecordAt(i);
        (void)r.text();
        (void)r.groupName();
        (void)r.textAt(TEntityRecord::kOffHeaderText, TEntityRecord::kHeaderTextRoom);
        (void)r.usedLayer();
        // Without this the vertices of all earlier records would pile up.
        vertices.Clear();
        vertices.AddEntity(r);
        vertices.AddArcPoints(r, true);
        ScaleEntityRecord({1, 1, 1}, {}, true, 2, 3, 4, r);
        RotateEntityRecord(r, turn);
        list.PutRecord(r, i);
    }
    list.SaveToFile(name, err);
    return 0;
}
