// The "Assi" menu: the axes list and the editors it hands an axis to.
#include "shell/Commands.h"
#include "shell/mainunit.h"

#include "alignment/forms/Dialogo_Attributi.h"
#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormVertici.h"
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/TOPOGTYPES.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "survey/forms/formE_N_Q.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/widgets/CadView.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPointF>
#include <QPointer>
#include <QProgressBar>

namespace shell {

namespace {

void letMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The project's axes file, under whatever letter case it was copied with.
bool axesFileExists(const QString &path)
{
    return !platform::findFileCaseless(path).isEmpty();
}

alignment::TFormPolig *axesList(Tmainform &w)
{
    return qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
}

} // namespace

void RegisterAxisCommands(Tmainform &w, TCommandRegistry &r)
{
    // "Dichiarazione Assi": the axes list bound to the project's axes file, drawn when it exists.
    r.Register(QStringLiteral("ElencoAssi"), TCommandRule::EditorCommand, [&w](QAction *) {
        alignment::TFormPolig *list = axesList(w);
        if (!list || !w.ProjectOpen())
            return;
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        list->ResetForFile(pol);
        list->show();
        if (axesFileExists(pol)) {
            letMessagesThrough();
            list->LoadAxes(true);
        }
    });

    // "Sequenza vertici": every axis drawn from its vertices, then the axis the user picks in
    // the list opens in the vertex editor.
    r.Register(QStringLiteral("Vertici1"), TCommandRule::EditorCommand, [&w](QAction *) {
        alignment::TFormPolig *list = axesList(w);
        auto *vertices = qobject_cast<alignment::TFormVertici *>(w.Editors().Editor(QStringLiteral("TFormVertici")));
        if (!list || !vertices || !w.ProjectOpen())
            return;
        // Refused before the drawing is replaced: the CAD window keeps what it shows.
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        if (!axesFileExists(pol)) {
            platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Definisci prima gli Assi !")));
            return;
        }
        if (kelvast::IComKelvast *cad = w.Cad().get())
            w.CadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(w.BaseName())), QStringLiteral("Nuovo_disegno"));
        if (TDialogoTraccDisegni *drawings = w.DrawingsList()) {
            if (drawings->Choices()->count() > 1)
                drawings->Choices()->item(1)->setCheckState(Qt::Unchecked);
            drawings->DrawUnattended();
        }
        letMessagesThrough();
        foundation::IPointsBook *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
        list->ResetForFile(pol);
        list->LoadAxes(true);
        letMessagesThrough();
        list->show();
        const int rows = list->Grid()->RowCount() - 1;
        list->ProgressBar()->setRange(0, rows);
        for (int row = 1; row <= rows; ++row) {
            list->ProgressBar()->setValue(row);
            vertices->ResetForFile(pol, true, list, book);
            vertices->SetAxisRecord(list->GetAxisRow(row));
            vertices->LoadVertices(true);
            list->SetRowGroup(row, vertices->DrawnGroup());
            letMessagesThrough();
        }
        // The plan keeps the project's points under the axes (the drawings list, run above,
        // reads them without drawing them), and shows them when the new drawing's view does not.
        if (book) {
            book->DrawPoints(false);
            foundation::CadShowSomeOf(w.Cad().get(), book->PointCount(), [book](int i) {
                double E = 0, N = 0, Q = 0;
                book->GetPointENQ(i, E, N, Q);
                return QPointF(E, N);
            });
        }
        vertices->ResetForFile(pol, false, list, book);
        QPointer<alignment::TFormVertici> editor = vertices;
        list->SetOnAxisChosen([editor](const alignment::TAxisRecord &axis) { return editor && editor->EditAxis(axis); });
        BindAxisWindow(w, list, vertices);
    });

    // "Diagrammi Velocita": the axis the user picks in the list gets its speed diagram in a new
    // drawing.
    r.Register(QStringLiteral("DiagrammiVelocita1"), TCommandRule::EditorCommand, [&w](QAction *) {
        alignment::TFormPolig *list = axesList(w);
        auto *vertices = qobject_cast<alignment::TFormVertici *>(w.Editors().Editor(QStringLiteral("TFormVertici")));
        if (!list || !vertices || !w.ProjectOpen())
            return;
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        if (!axesFileExists(pol)) {
            platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Definisci prima gli Assi !")));
            return;
        }
        if (kelvast::IComKelvast *cad = w.Cad().get())
            w.CadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(w.BaseName())), QStringLiteral("Nuovo_disegno"));
        if (TDialogoTraccDisegni *drawings = w.DrawingsList()) {
            if (drawings->Choices()->count() > 1)
                drawings->Choices()->item(1)->setCheckState(Qt::Unchecked);
            drawings->DrawUnattended();
        }
        letMessagesThrough();
        foundation::IPointsBook *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
        list->ResetForFile(pol);
        list->LoadAxes(true);
        list->show();
        vertices->ResetForFile(pol, false, list, book);
        QPointer<alignment::TFormVertici> editor = vertices;
        list->SetOnAxisChosen([editor](const alignment::TAxisRecord &axis) {
            if (editor)
                editor->ShowSpeedDiagram(axis);
            return true;
        });
        BindAxisWindow(w, list, foundation::TRowsWindow{});
    });

    // "Attributi": the road attributes dialog answers the axis chosen in the list.
    r.Register(QStringLiteral("Attributi1"), TCommandRule::EditorCommand, [&w](QAction *) {
        alignment::TFormPolig *list = axesList(w);
        auto *attributes = qobject_cast<alignment::TDialogo_Attributi *>(w.Editors().Editor(QStringLiteral("TDialogo_Attributi")));
        if (!list || !attributes || !w.ProjectOpen())
            return;
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        if (!axesFileExists(pol)) {
            platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Definisci prima le poligonali !")));
            return;
        }
        attributes->SetFileName(pol);
        list->ResetForFile(pol);
        list->LoadAxes(true);
        letMessagesThrough();
        list->ProgressBar()->setRange(0, list->Grid()->RowCount() - 1);
        list->show();
        QPointer<alignment::TDialogo_Attributi> dialog = attributes;
        list->SetOnAxisChosen([dialog](const alignment::TAxisRecord &axis) { return dialog && dialog->EditAxis(axis); });
        BindAxisWindow(w, list,
                       {[dialog] { return dialog ? dialog->ShownAxis() : QString(); },
                        [dialog](const QString &name) {
                            if (dialog)
                                dialog->TakeAxisName(name);
                        },
                        [dialog] { return !dialog || dialog->ReleaseAxis(); }});
    });
}

} // namespace shell
