// "Leggi libretto" and "Scrivi libretto": the project's survey read from and written into a
// cadastral field book.
#include "shell/Commands.h"
#include "shell/mainunit.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mparser.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "survey/core/PregeoBook.h"
#include "survey/forms/Dialogo_Scrivi_Pregeo.h"
#include "survey/forms/FormAree.h"
#include "survey/forms/ImportLinesBox.h"
#include "survey/forms/FormSquadri.h"
#include "survey/forms/FormVertici_aree.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace shell {

namespace {

// Moves a project's survey between its own files and a Pregeo book by driving the survey editors
// in turn: ResetForFile points an editor at a project file, then it reads or writes its share.
// Reading replaces the whole survey; writing gathers rows from the editors into the dialog's merge
// and then shows the dialog. Both commands return early on a missing editor, no open project, a
// refused warning or a cancelled file choice. Order counts where one editor is handed to another:
// stations come before readings, and points before offsets and contours.
QString pregeoText(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// The qobject_cast gives null when the editor found is not a T, so callers test each pointer
// before use.
template <class T>
T *pregeoEditor(Tmainform &w, const char *className)
{
    return qobject_cast<T *>(w.Editors().Editor(QString::fromLatin1(className)));
}

QString choosePregeoBook(Tmainform &w)
{
    int filterIndex = 1;
    return platform::dialogs::openFileName(&w, QString(), w.BaseName(), QStringLiteral("Pregeo Files(*.DAT)|*.DAT"), filterIndex);
}

// Only Yes counts as consent; any other result stops the command.
bool askWarning(Tmainform &w, const char *question)
{
    return platform::dialogs::messageBox(&w, pregeoText(question), QString(), platform::dialogs::Icon::Warning,
                                         platform::dialogs::Yes | platform::dialogs::No)
           == platform::dialogs::Yes;
}

void letPregeoMessagesThrough()
{
    // Pending events run between steps, but clicks and keys stay queued, so the user cannot act on
    // a half-read survey.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void readPregeoBook(Tmainform &w)
{
    auto *offsets = pregeoEditor<survey::TFormSquadri>(w, "TFormSquadri");
    auto *list = pregeoEditor<survey::TFormAree>(w, "TFormAree");
    auto *vertices = pregeoEditor<survey::TFormVertici_aree>(w, "TFormVertici_aree");
    auto *stations = pregeoEditor<survey::TFormStazioni>(w, "TFormStazioni");
    auto *readings = pregeoEditor<survey::TFormBattute>(w, "TFormBattute");
    // Tested before the first question, so a missing editor stops the command while the old survey
    // is still whole.
    if (!offsets || !list || !vertices || !stations || !readings || !w.ProjectOpen())
        return;
    if (!askWarning(w, "VERRA CANCELLATO IL RILIEVO ESISTENTE continuare ?"))
        return;
    const QString book = choosePregeoBook(w);
    if (book.isEmpty())
        return;
    // The book is read before anything of the survey goes.
    foundation::TmParser lines;
    QString error;
    if (!lines.LoadFromFile(book, &error)) {
        w.ShowError(pregeoText("Libretto di campagna non leggibile, il rilievo esistente non viene cancellato") + QStringLiteral(" : ")
                    + error);
        return;
    }
    // What the book holds that will not come in is shown before the old survey goes: given up
    // there, the survey stays as it is.
    if (!survey::ConfirmLeftOutLines(&w, survey::AccountPregeoBook(lines)))
        return;
    // First step that deletes. It lets go of the CAD drawing before the files, so a Cancel at the
    // drawing's save question keeps the survey too. It also points the stations editor at the .STZ
    // file, which is why that editor is reset again below.
    w.ClearSurveyFiles();
    if (kelvast::IComKelvast *cad = w.Cad().get())
        w.CadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(w.BaseName())), QStringLiteral("Nuovo_disegno"));
    // Taken from the lines already in memory; the editors below get the book's path instead and
    // the version beside it.
    const int version = survey::PregeoBookVersion(lines);
    const QString base = w.BaseName();

    offsets->ResetForFile(base + QStringLiteral(".TOPOGRAFIA"), false, nullptr);
    offsets->ReadPregeoOffsets(book);
    offsets->ResetForFile(QString(), false, nullptr);

    const QString are = base + QStringLiteral(".ARE");
    list->ResetForFile(are);
    list->FindPregeoContours(book);
    // The contours are saved before the vertices editor opens the same .ARE file, and the list
    // stays on that file until the vertices are in, because the vertices editor is handed it.
    list->SaveContours();
    vertices->ResetForFile(are, true, list, nullptr);
    vertices->ReadPregeoContourVertices(book);
    vertices->ResetForFile(QString(), false, nullptr, nullptr);
    list->ResetForFile(QString());

    const QString stz = base + QStringLiteral(".STZ");
    stations->ResetForFile(stz, nullptr, false);
    letPregeoMessagesThrough();
    stations->FindPregeoStations(book, version);
    stations->SaveStations();
    letPregeoMessagesThrough();
    // Stations and readings share one .STZ file, and the readings editor is handed the stations
    // editor, so the stations must be found and saved by now. Neither is reset to an empty name
    // afterwards, since the readings window is then shown.
    readings->ResetForFile(stz, stations, false, nullptr);
    readings->ReadPregeoReadings(book, version);
    letPregeoMessagesThrough();
    readings->show();
    letPregeoMessagesThrough();
    readings->ComboStazioneChange();
}

void writePregeoBook(Tmainform &w)
{
    auto *offsets = pregeoEditor<survey::TFormSquadri>(w, "TFormSquadri");
    auto *list = pregeoEditor<survey::TFormAree>(w, "TFormAree");
    auto *vertices = pregeoEditor<survey::TFormVertici_aree>(w, "TFormVertici_aree");
    auto *stations = pregeoEditor<survey::TFormStazioni>(w, "TFormStazioni");
    auto *readings = pregeoEditor<survey::TFormBattute>(w, "TFormBattute");
    auto *points = pregeoEditor<survey::TFormCoord>(w, "TFormCoord");
    if (!offsets || !list || !vertices || !stations || !readings || !points || !w.ProjectOpen())
        return;
    if (!askWarning(w, "VERRA MODIFICATO IL LIBRETTO DI PREGEO continuare ?"))
        return;
    // The book written into may be one still to be made: a surveyor's first book.
    QString book = platform::dialogs::openOrNewFileName(&w, QString(), w.BaseName(), QStringLiteral("Pregeo Files (*.DAT *.dat)"));
    if (book.isEmpty())
        return;
    // Only a name without an extension is completed: "rilievo" becomes "rilievo.DAT", while
    // "rilievo.txt" stays. This comes before the name is resolved, so that the lookup sees the
    // full name.
    if (QFileInfo(book).suffix().isEmpty())
        book += QStringLiteral(".DAT");
    // The surveyor's book is written into whatever the case of its name.
    book = platform::resolveFileName(book);
    survey::TDialogo_Scrivi_Pregeo dialog(&w);
    if (!dialog.LoadPregeoFile(book))
        return;
    const int version = dialog.Version();
    const QString base = w.BaseName();

    const QString stz = base + QStringLiteral(".STZ");
    stations->ResetForFile(stz, nullptr, true);
    stations->LoadStations(false);
    readings->ResetForFile(stz, stations, true, nullptr);
    QStringList rows;
    readings->WritePregeoRows(version, rows);
    dialog.Merge().SetStationRows(rows);

    const QString enq = base + QStringLiteral(".ENQ");
    // Offsets and contours are both written with the points editor, so without an .ENQ file only
    // station rows reach the merge.
    if (QFileInfo::exists(enq)) {
        points->ResetForFile(enq, true);
        points->LoadPointBook(false);
        offsets->ResetForFile(base + QStringLiteral(".TOPOGRAFIA"), true, points);
        offsets->WritePregeoOffsetRows(rows);
        dialog.Merge().SetOffsetRows(rows);
        offsets->ResetForFile(QString(), false, nullptr);
        const QString are = base + QStringLiteral(".ARE");
        if (QFileInfo::exists(are)) {
            list->ResetForFile(are);
            list->LoadContours(false);
            rows.clear();
            // Contour rows count from 1. The vertices editor is reset for each one before it gets
            // the contour and loads its vertices.
            for (int r = 1; r <= list->ContourCount(); ++r) {
                const survey::TSurveyContour c = list->GetContourRow(r);
                vertices->ResetForFile(are, true, nullptr, points);
                vertices->SetContour(c);
                vertices->LoadContourVertices(false);
                QStringList contour;
                // A contour that yields no rows is skipped before its description is added, so no
                // description row stands without its contour.
                if (!vertices->WritePregeoContourRows(contour))
                    continue;
                // The bar closes the field, so bars inside the text become spaces: "Lotto|A" gives
                // "6|Lotto A|". A blank description adds no row.
                if (!c.description.trimmed().isEmpty())
                    rows << QStringLiteral("6|") + QString(c.description).replace(u'|', u' ') + u'|';
                rows << contour;
            }
            dialog.Merge().SetContourRows(rows);
            vertices->ResetForFile(QString(), false, nullptr, nullptr);
            list->ResetForFile(QString());
        }
        // Released last, because the offsets and vertices editors were handed it.
        points->ResetForFile(QString(), false);
    }
    stations->ResetForFile(QString(), nullptr, true);
    readings->ResetForFile(QString(), nullptr, true, nullptr);
    stations->hide();
    readings->hide();
    // Merging waits until all the row sets have been handed over, and the dialog opens on the
    // result.
    dialog.MergeRows();
    platform::dialogs::execDialog(dialog);
}

} // namespace

void RegisterPregeoCommands(Tmainform &w, TCommandRegistry &r)
{
    // EditorCommand refuses to run while an editor is open, which matters because both commands
    // repoint the shared editors at other files. AsOneAction makes the file changes of a run one
    // action. The window is captured by reference, so it must outlive the registered commands.
    r.Register(QStringLiteral("InputPregeo"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) { readPregeoBook(w); }));
    r.Register(QStringLiteral("ScriviPregeo"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) { writePregeoBook(w); }));
}

} // namespace shell
