// The "Aree/Contorni" menu: the contours list with its vertices editor, and the contours layer
// of the plan drawing.
#include "shell/Commands.h"
#include "shell/mainunit.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/widgets/dialogs.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "survey/forms/FormAree.h"
#include "survey/forms/FormSquadri.h"
#include "survey/forms/FormVertici_aree.h"
#include "survey/forms/formE_N_Q.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>

namespace shell {

namespace {

void letContourMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

template <class T>
T *contourEditor(Tmainform &w, const char *className)
{
    return qobject_cast<T *>(w.Editors().Editor(QString::fromLatin1(className)));
}

// Every contour of the list drawn by the vertices editor, bound read-only; only the last one
// refreshes the CAD window. With storeGroups each row keeps the group drawn for it.
void drawEveryContour(const QString &are, survey::TFormAree &list, survey::TFormVertici_aree &vertices,
                      foundation::IPointsBook *book, bool storeGroups)
{
    const int n = list.ContourCount();
    for (int r = 1; r <= n; ++r) {
        vertices.ResetForFile(are, true, nullptr, book);
        vertices.SetRefreshAfterDrawing(r == n);
        vertices.SetContour(list.GetContourRow(r));
        vertices.LoadContourVertices(true);
        if (storeGroups)
            list.SetRowGroup(r, vertices.DrawnGroup());
        letContourMessagesThrough();
    }
}

// The points book bound locked to the project and loaded, unless the plan drawing did so.
survey::TFormCoord *boundPointBook(Tmainform &w)
{
    auto *book = contourEditor<survey::TFormCoord>(w, "TFormCoord");
    if (book && book->PointCount() == 0) {
        book->ResetForFile(w.BaseName() + QStringLiteral(".ENQ"), true);
        book->LoadPointBook(false);
    }
    return book;
}

// The list bound for editing: the chosen row opens in the vertices editor, "Ritraccia" draws
// every contour again.
void bindForEditing(const QString &are, survey::TFormAree *list, survey::TFormVertici_aree *vertices, survey::TFormCoord *book)
{
    vertices->ResetForFile(are, false, list, book);
    QPointer<survey::TFormVertici_aree> editor = vertices;
    QPointer<survey::TFormAree> contours = list;
    QPointer<survey::TFormCoord> points = book;
    list->SetOnContourChosen([editor](const survey::TSurveyContour &c) { return editor && editor->EditContour(c); });
    list->RowsWindows().Bind({{[editor] { return editor ? editor->ShownContour() : QString(); },
                               [editor](const QString &name) { editor->TakeContourName(name); }, foundation::CloseWindow(vertices)}});
    list->SetOnRedraw([are, editor, contours, points] {
        if (!editor || !contours)
            return;
        drawEveryContour(are, *contours, *editor, points, true);
        bindForEditing(are, contours, editor, points);
    });
}

} // namespace

void DrawContoursLayer(Tmainform &w)
{
    auto *list = contourEditor<survey::TFormAree>(w, "TFormAree");
    auto *vertices = contourEditor<survey::TFormVertici_aree>(w, "TFormVertici_aree");
    const QString are = w.BaseName() + QStringLiteral(".ARE");
    if (!list || !vertices || !QFileInfo::exists(are))
        return;
    foundation::IPointsBook *book = contourEditor<survey::TFormCoord>(w, "TFormCoord");
    list->ResetForFile(are);
    list->LoadContours(true);
    drawEveryContour(are, *list, *vertices, book, false);
    vertices->ResetForFile(QString(), false, nullptr, nullptr);
    list->ResetForFile(QString());
}

void DrawOffsetsLayer(Tmainform &w)
{
    auto *offsets = contourEditor<survey::TFormSquadri>(w, "TFormSquadri");
    auto *book = contourEditor<survey::TFormCoord>(w, "TFormCoord");
    if (!offsets || !book || !QFileInfo::exists(w.BaseName() + QStringLiteral(".ENQ")))
        return;
    offsets->ResetForFile(w.BaseName() + QStringLiteral(".TOPOGRAFIA"), true, book);
    offsets->DrawAllSets();
}

void RegisterContourCommands(Tmainform &w, TCommandRegistry &r)
{
    // "Squadri": the points book drawn, then the offsets editor on its current set.
    r.Register(QStringLiteral("MenuSquadri1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *offsets = contourEditor<survey::TFormSquadri>(w, "TFormSquadri");
        auto *book = contourEditor<survey::TFormCoord>(w, "TFormCoord");
        if (!offsets || !book || !w.ProjectOpen())
            return;
        // Refused before the drawing is replaced: the CAD window keeps what it shows.
        const QString enq = w.BaseName() + QStringLiteral(".ENQ");
        if (!QFileInfo::exists(enq)) {
            platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Genera prima il libretto dei punti !")));
            return;
        }
        if (kelvast::IComKelvast *cad = w.Cad().get())
            w.CadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(w.BaseName())), QStringLiteral("Nuovo_disegno"));
        book->ResetForFile(enq, true);
        book->LoadPointBook(true);
        letContourMessagesThrough();
        letContourMessagesThrough();
        offsets->ResetForFile(w.BaseName() + QStringLiteral(".TOPOGRAFIA"), false, book);
        offsets->show();
        offsets->LoadOffsetSet(true);
    });

    // "Dichiarazioni / Vertici": the plan with its points, every contour drawn, then the list
    // opens the contour the user picks in the vertices editor.
    r.Register(QStringLiteral("Vertici2"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *list = contourEditor<survey::TFormAree>(w, "TFormAree");
        auto *vertices = contourEditor<survey::TFormVertici_aree>(w, "TFormVertici_aree");
        if (!list || !vertices || !w.ProjectOpen())
            return;
        // Refused before the drawing is replaced: the CAD window keeps what it shows.
        if (!QFileInfo::exists(w.BaseName() + QStringLiteral(".ENQ"))) {
            platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Genera prima il libretto dei punti !")));
            return;
        }
        if (kelvast::IComKelvast *cad = w.Cad().get())
            w.CadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(w.BaseName())), QStringLiteral("Nuovo_disegno"));
        if (TDialogoTraccDisegni *drawings = w.DrawingsList()) {
            if (drawings->Choices()->count() > 1)
                drawings->Choices()->item(1)->setCheckState(Qt::Checked);
            drawings->DrawUnattended();
        }
        letContourMessagesThrough();
        survey::TFormCoord *book = boundPointBook(w);
        const QString are = w.BaseName() + QStringLiteral(".ARE");
        list->ResetForFile(are);
        list->LoadContours(false);
        list->setEnabled(false);
        list->show();
        drawEveryContour(are, *list, *vertices, book, true);
        list->setEnabled(true);
        bindForEditing(are, list, vertices, book);
    });
}

} // namespace shell
