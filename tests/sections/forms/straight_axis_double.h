// What the axis sections window's tests share: the vertices editor's port as a straight axis
// from (1000, 2000) eastwards (trace normals pointing south), the sections of a master with its
// two children, and the window bound to a project with its editors and a recording CAD server.
#pragma once

#include "alignment/core/AxisVertices.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/form_polig_sez.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <utility>

namespace testsupport {

class TStraightAxisDouble : public alignment::IAxisVertices
{
public:
    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

    // Progressives from -startTolerance to length have a point; with clampProjection a point is
    // projected onto that stretch, otherwise onto the whole line.
    explicit TStraightAxisDouble(double length = 200, bool clampProjection = true, double startTolerance = 0)
        : length(length), clampProjection(clampProjection), startTolerance(startTolerance)
    {
    }

    alignment::TAxisRecord axis;
    double length;
    bool clampProjection;
    double startTolerance;
    int style = 0;
    QList<int> redrawStyles; // the drawing style of each redraw

    void SetAxis(const alignment::TAxisRecord &a) override { axis = a; }
    alignment::TAxisRecord GetAxisRecord() const override { return axis; }
    alignment::TPercors *Percors() const override { return nullptr; }
    bool OrientSections() const override { return false; }
    bool PointAt(double p, foundation::TRpoint &point, foundation::TRpoint &normal) const override
    {
        if (p < -startTolerance || p > length)
            return false;
        point = {1000.0 + p, 2000.0, 0.0};
        normal = {0.0, -1.0, 0.0};
        return true;
    }
    alignment::TAxisProjection ProjectPoint(double e, double) const override
    {
        if (!clampProjection)
            return {e, 2000.0, e - 1000.0};
        const double p = std::clamp(e - 1000.0, 0.0, length);
        return {1000.0 + p, 2000.0, p};
    }
    double LevelAt(double) const override { return 0.0; }
    std::int32_t RoadCategory() const override { return 3; }
    void RedrawAxis(bool) override { redrawStyles << style; }
    QString ProjectBase() const override { return {}; }
    int DrawingStyle() const override { return style; }
    void SetDrawingStyle(int s) override { style = s; }
};

// One section of a sections file: its trace, axis, progressive, levels and link codes.
inline QByteArray AxisSection(int i, int code, const char *name, const char *axis, double progressive, double e1, double n1, double e2,
                              double n2, int left = 0, int right = 0, int parent = 0)
{
    return QStringLiteral("[SEZIONE%1]\r\nCODICE=%2\r\nSEZIONE=%3\r\nE1=%4\r\nN1=%5\r\nE2=%6\r\nN2=%7\r\nAsse=%8\r\nProgr.=%9\r\n")
               .arg(i)
               .arg(code)
               .arg(QString::fromLatin1(name))
               .arg(e1, 0, 'f', 3)
               .arg(n1, 0, 'f', 3)
               .arg(e2, 0, 'f', 3)
               .arg(n2, 0, 'f', 3)
               .arg(QString::fromLatin1(axis))
               .arg(progressive, 0, 'f', 3)
               .toLatin1()
           + "Origine=10.000\r\nQUOTA_T=100.000\r\nQUOTA_P=101.000\r\nFLAG_QUOTE=3\r\nCODICEFIGLIASX=" + QByteArray::number(left)
           + "\r\nCODICEFIGLIADX=" + QByteArray::number(right) + "\r\nCODICEGENITORE=" + QByteArray::number(parent) + "\r\n";
}

// A section's ground of two points at z and z + 1; with CAD commands of its own when asked.
inline QByteArray AxisGround(int code, double z, bool withCommands)
{
    const QByteArray c = QByteArray::number(code), a = QByteArray::number(z, 'f', 3), b = QByteArray::number(z + 1, 'f', 3);
    return "[TERRENO" + c + "]\r\nNUMERO=2\r\nNo@1=1\r\nPICCHETTO@1=A\r\nPROG@1=-6.000\r\nQUOTA@1=" + a
           + "\r\nNo@2=2\r\nPICCHETTO@2=B\r\nPROG@2=7.000\r\nQUOTA@2=" + b + "\r\n"
           + (withCommands ? "[COMANDICAD@" + c + "]\r\nCOMANDI=\r\nLINEA 0 0 1 1\r\nFINE\r\n" : QByteArray());
}

// The master M of axis A.1 at 100 (trace north to south at E 1100) with a left child L (axis B)
// running the same way and a right child R (axis C) running the opposite way; S of A.1 at 150
// stands alone.
inline QByteArray MasterWithChildrenSections(bool withCommands)
{
    return "[GENERALI]\r\nNUMERO=4\r\nUCODICE=4\r\n" + AxisSection(1, 1, "M", "A.1", 100, 1100, 2010, 1100, 1990, 2, 3)
           + AxisSection(2, 2, "L", "B", 0, 1095, 2010, 1105, 1990, 0, 0, 1) + AxisSection(3, 3, "R", "C", 0, 1105, 1990, 1095, 2010, 0, 0, 1)
           + AxisSection(4, 4, "S", "A.1", 150, 1150, 2010, 1150, 1990) + AxisGround(1, 100, withCommands)
           + AxisGround(2, 99, withCommands) + AxisGround(3, 101, withCommands) + AxisGround(4, 102, withCommands);
}

// The axis sections window on a project of the given layers and sections file, with its
// sections list, section editor, layer menu and a recording CAD server. Open() binds it and
// chooses axis "A.1".
template <class Vertices = TStraightAxisDouble>
struct TAxisSectionsWindow {
    QTemporaryDir dir;
    QString pol, sez;
    TRecordingKelvast cad;
    QMenu layers;
    Vertices vertices;
    sections::TFormSEZ list;
    sections::TFormMODSEZ editor;
    sections::TFormPg_sez form;
    ScriptedDialogs dialogs;

    template <class... VerticesArgs>
    TAxisSectionsWindow(const QStringList &layerNames, const QByteArray &sections, const QString &projectFile, VerticesArgs &&...args)
        : vertices(std::forward<VerticesArgs>(args)...)
    {
        pol = projectFile.isEmpty() ? dir.filePath(QStringLiteral("PRJ.POL")) : projectFile;
        sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
        QByteArray top = "[STRATI]\r\nNUM@=" + QByteArray::number(layerNames.size()) + "\r\n";
        for (int i = 0; i < layerNames.size(); ++i)
            top += "STRATO@" + QByteArray::number(i + 1) + "=" + layerNames[i].toLatin1() + "\r\n";
        writeBytes(pol.left(pol.lastIndexOf(u'.')) + QStringLiteral(".TOP"), top);
        writeBytes(sez, sections);
        for (const QString &name : layerNames)
            layers.addAction(name)->setCheckable(true);
        layers.actions()[0]->setChecked(true);
        cad.RealDecimals = 3;
        AttachChannel(cad);
        list.AttachCad(&cad);
        editor.AttachCad(&cad);
        editor.SetLayersMenu(&layers);
        form.SetLayerChoiceMenu(&layers);
        form.AttachCad(&cad);
    }
    void Open(int axisKind = 1)
    {
        list.ResetForFile(sez, false);
        list.LoadSections(false);
        editor.ResetForFile(sez, false, false);
        form.ResetForFile(pol, false, nullptr, nullptr, nullptr, &editor, &list, &vertices);
        form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), axisKind});
    }
};

} // namespace testsupport
