// The survey books of the "Libretti" menu.
#include "shell/Commands.h"
#include "foundation/core/UserText.h"
#include "platform/core/fileset.h"
#include "platform/core/automation.h"
#include "shell/mainunit.h"

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/ETerravox.h"
#include "drawing/core/NRPTraduci.h"
#include "survey/forms/FormSquadri.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_PoligTopog.h"
#include "survey/forms/form_VERTPOL.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"
#include "survey/forms/D_sel_Stazioni.h"
#include "survey/forms/d_scelta_STAZ_ORIG.h"
#include "survey/forms/d_intersez_Hansen.h"
#include "survey/forms/d_intersez_Snellius.h"
#include "survey/forms/d_intersez_avanti.h"
#include "survey/forms/d_input_tacheometro.h"
#include "survey/core/FieldBookImport.h"
#include "survey/forms/d_registratori.h"
#include "survey/forms/ImportLinesBox.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "shell/d_Sel_Tracciamenti.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>

namespace shell {

namespace {

// A failed call raises with the server's reason in words, as every CAD check does (a call the
// user cancelled ends the command without a message).
void cadCheck(std::int32_t status, const char *what)
{
    platform::OleCheck(status, QString::fromLatin1(what));
}

template <class T>
T *editor(Tmainform &w, const char *className)
{
    return qobject_cast<T *>(w.Editors().Editor(QString::fromLatin1(className)));
}

struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString tr(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

void newDrawing(Tmainform &w)
{
    if (kelvast::IComKelvast *cad = w.Cad().get())
        cadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(w.BaseName())), "Nuovo_disegno");
}

// The points book bound locked to the project's points file and hidden, loaded without drawing.
void bindLockedPointBook(Tmainform &w, survey::TFormCoord *book)
{
    const QString enq = w.BaseName() + QStringLiteral(".ENQ");
    book->ResetForFile(enq, true);
    book->hide();
    if (QFileInfo::exists(enq)) {
        TWaitCursor wait;
        book->LoadPointBook(false);
    }
}

// The stations editor bound quiet to the project's list and loaded without drawing.
void bindQuietStations(Tmainform &w, survey::TFormStazioni *stations)
{
    stations->ResetForFile(w.BaseName() + QStringLiteral(".STZ"), nullptr, true);
    stations->LoadStations(false);
}

enum class TFieldBookSource { Tacheometer, Recorder, Handheld };

// The handheld's field book chosen by the user, with the extension ".EWR"; "" on cancel.
QString chooseHandheldFile(Tmainform &w)
{
    int filterIndex = 1;
    const QString chosen = platform::dialogs::openFileName(&w, QString(), w.BaseName(),
                                                           QStringLiteral("Dati di campagna Palm NRP (*.EWR|*.EWR"), filterIndex);
    if (chosen.isEmpty())
        return QString();
    return platform::changeFileExt(chosen, QStringLiteral(".EWR"));
}

// The commands that work on the project's stations say so when it has none yet, as those that
// work on its points book do.
bool haveStations(Tmainform &w, const QString &stz)
{
    if (QFileInfo::exists(stz))
        return true;
    platform::dialogs::showError(&w, tr("Genera prima il libretto delle stazioni !"));
    return false;
}

// The CAD window's plan drawn again from the survey's files, after a save that had let it go
// failed: the project's drawing with every station and its readings as filed.
void redrawFiledSurvey(Tmainform &w, survey::TFormStazioni *stations, survey::TFormBattute *readings)
{
    platform::handlers::guarded(&w, [&] {
        newDrawing(w);
        const QString stz = w.BaseName() + QStringLiteral(".STZ");
        if (!QFileInfo::exists(stz))
            return;
        bindQuietStations(w, stations);
        readings->ResetForFile(stz, stations, true, nullptr);
        readings->DrawSurveyScheme(false);
        stations->ResetForFile(QString(), nullptr, true);
    });
}

// True when the exception being handled is the user's cancel (the CAD window's drawing kept at
// its save question): nothing was let go.
bool cancelledByUser()
{
    try {
        throw;
    } catch (const platform::EOleSysError &e) {
        return e.status() == platform::E_ABORT;
    } catch (...) {
        return false;
    }
}

// The field book filed as the project's survey in place of the old one: true when filed, false
// when refused (told). The survey is deleted only once the book is there and reads; a write that
// fails throws, with every file of the survey as it was and the plan drawn from them again.
bool fileFieldBook(Tmainform &w, survey::TFormStazioni *stations, survey::TFormBattute *readings, const QString &book,
                   bool usersFile = false)
{
    QString error;
    const auto lines = foundation::ReadUserTextLines(book, &error);
    if (!lines) {
        w.ShowError(tr("Libretto di campagna non leggibile, il rilievo esistente non viene cancellato") + QStringLiteral(" : ") + error);
        return false;
    }
    // Nothing is deleted when nothing would come in.
    const survey::TFieldBookStations found = survey::CountFieldBookStations(*lines);
    if (found.stations == 0) {
        w.ShowError(tr("Nessuna stazione nel libretto") + QStringLiteral(": ") + QDir::toNativeSeparators(book) + QStringLiteral(" - ")
                    + (found.lines == 0 ? tr("nessuna riga di stazione")
                                        : tr("righe di stazione senza nome o con valori non leggibili") + QStringLiteral(": ")
                                              + QString::number(found.lines))
                    + u'\n' + tr("Il rilievo esistente non viene cancellato"));
        return false;
    }
    // What the user's own book (the handheld's) holds that will not come in is shown, by its
    // lines, before the old survey goes: given up there, the survey stays as it is. A book the
    // program wrote (the recorder window's conversion, which accounted for the recorder file's
    // own lines; the tacheometer input) has no lines of the user's to name.
    if (usersFile && !survey::ConfirmLeftOutLines(&w, survey::AccountFieldBook(*lines)))
        return false;
    // The old survey goes and the new one is filed as one save: a failure anywhere (a nearly
    // full disk) leaves the old survey's files as they were and nothing of the new one.
    platform::FileSet files;
    const platform::FileSetScope replacing(files);
    const QString stz = w.BaseName() + QStringLiteral(".STZ");
    try {
        w.ClearSurveyFiles();
        newDrawing(w);
        stations->ResetForFile(stz, nullptr, false);
        QCoreApplication::processEvents();
        stations->FindFieldBookStations(book);
        stations->SaveStations();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        readings->ResetForFile(stz, stations, false, nullptr);
        readings->ReadFieldBook(book);
    } catch (...) {
        // The editors let the survey that was not filed go; the plan, let go with the old
        // survey, shows it again as its files hold it.
        files.rollBack();
        stations->ResetForFile(QString(), nullptr, true);
        readings->ResetForFile(QString(), nullptr, true, nullptr);
        if (!cancelledByUser())
            redrawFiledSurvey(w, stations, readings);
        throw;
    }
    files.commit();
    return true;
}

// The survey of the project replaced by a field book from one of its sources. The recorder's
// window files it on leaving, and stays with its conversion when the survey cannot be filed.
void importFieldBook(Tmainform &w, TFieldBookSource source)
{
    auto *stations = editor<survey::TFormStazioni>(w, "TFormStazioni");
    auto *readings = editor<survey::TFormBattute>(w, "TFormBattute");
    if (!stations || !readings || !w.ProjectOpen())
        return;
    if (platform::dialogs::messageBox(&w, tr("VERRA CANCELLATO IL RILIEVO ESISTENTE continuare ?"), QString(),
                                      platform::dialogs::Icon::Warning, platform::dialogs::Yes | platform::dialogs::No)
        != platform::dialogs::Yes)
        return;
    QString book = w.BaseName() + QStringLiteral(".$XX");
    if (source == TFieldBookSource::Tacheometer) {
        if (!survey::RunTacheometerInput(book, w.BaseName() + QStringLiteral(".$$T"), &w) || !fileFieldBook(w, stations, readings, book))
            return;
    } else if (source == TFieldBookSource::Recorder) {
        if (!survey::ImportRecorderFile(book, &w, [&] { return fileFieldBook(w, stations, readings, book); }))
            return;
    } else {
        book = chooseHandheldFile(w);
        if (book.isEmpty() || !fileFieldBook(w, stations, readings, book, true))
            return;
    }
    QCoreApplication::processEvents();
    readings->show();
    QCoreApplication::processEvents();
    readings->ComboStazioneChange();
}

} // namespace

void RegisterSurveyCommands(Tmainform &w, TCommandRegistry &r)
{
    // "Input con tacheometro e stadia", "Importazione dati da registratore" and "Importazione da
    // Palmare NRP": the survey replaced by the field book of the tacheometer input, of the
    // recorder import or of the handheld.
    r.Register(QStringLiteral("Inputtacheometro1"), TCommandRule::EditorCommand,
               AsOneAction([&w](QAction *) { importFieldBook(w, TFieldBookSource::Tacheometer); }));
    r.Register(QStringLiteral("import_dati"), TCommandRule::EditorCommand,
               AsOneAction([&w](QAction *) { importFieldBook(w, TFieldBookSource::Recorder); }));
    r.Register(QStringLiteral("ImportazionedaPalmareNRP1"), TCommandRule::EditorCommand,
               AsOneAction([&w](QAction *) { importFieldBook(w, TFieldBookSource::Handheld); }));

    // "Input/modifica Coordinate E,N,Q": the points book of the project, drawn from its file.
    r.Register(QStringLiteral("InputmodificaCoordinateENQ1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
        if (!book || !w.ProjectOpen())
            return;
        if (kelvast::IComKelvast *cad = w.Cad().get())
            cadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(w.BaseName())), "Nuovo_disegno");
        const QString file = w.BaseName() + QStringLiteral(".ENQ");
        book->ResetForFile(file, false);
        if (QFileInfo::exists(file))
            book->LoadPointBook(true);
        book->show();
    });

    // "Input/Modifica stazioni": the stations of the project, drawn, over the points book.
    r.Register(QStringLiteral("InputModificasezioni1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *book = editor<survey::TFormCoord>(w, "TFormCoord");
        auto *stations = editor<survey::TFormStazioni>(w, "TFormStazioni");
        if (!book || !stations || !w.ProjectOpen())
            return;
        newDrawing(w);
        bindLockedPointBook(w, book);
        const QString stz = w.BaseName() + QStringLiteral(".STZ");
        stations->ResetForFile(stz, book, false);
        stations->show();
        if (QFileInfo::exists(stz)) {
            QCoreApplication::processEvents();
            stations->LoadStations(true);
        }
    });

    // "Input/Modifica Punti battuti": the readings book of the project's stations.
    r.Register(QStringLiteral("menuPuntiBattuti"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *book = editor<survey::TFormCoord>(w, "TFormCoord");
        auto *stations = editor<survey::TFormStazioni>(w, "TFormStazioni");
        auto *readings = editor<survey::TFormBattute>(w, "TFormBattute");
        const QString stz = w.BaseName() + QStringLiteral(".STZ");
        if (!book || !stations || !readings || !w.ProjectOpen())
            return;
        if (!haveStations(w, stz))
            return;
        bindLockedPointBook(w, book);
        bindQuietStations(w, stations);
        newDrawing(w);
        readings->ResetForFile(stz, stations, true, book);
        readings->show();
        QCoreApplication::processEvents();
    });

    // "Collega le stazioni celerimetricamente": the network solved from the chosen origin.
    r.Register(QStringLiteral("Menu_colleg_celer"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) {
        auto *stations = editor<survey::TFormStazioni>(w, "TFormStazioni");
        auto *readings = editor<survey::TFormBattute>(w, "TFormBattute");
        const QString stz = w.BaseName() + QStringLiteral(".STZ");
        if (!stations || !readings || !w.ProjectOpen())
            return;
        if (!haveStations(w, stz))
            return;
        bindQuietStations(w, stations);
        newDrawing(w);
        readings->ResetForFile(stz, stations, true, nullptr);
        const int origin = survey::ChooseOriginStation(stations->List().Names(), stations->List().Comments(), &w);
        readings->SolveStationNetwork(origin);
        QCoreApplication::processEvents();
    }));

    // "Schema del rilievo": the active stations drawn with their readings.
    r.Register(QStringLiteral("Schemadelrilievo1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *stations = editor<survey::TFormStazioni>(w, "TFormStazioni");
        auto *readings = editor<survey::TFormBattute>(w, "TFormBattute");
        const QString stz = w.BaseName() + QStringLiteral(".STZ");
        if (!stations || !readings || !w.ProjectOpen())
            return;
        if (!haveStations(w, stz))
            return;
        newDrawing(w);
        bindQuietStations(w, stations);
        survey::ShowActiveStations(stations->List(), &w);
        readings->ResetForFile(stz, stations, true, nullptr);
        readings->DrawSurveyScheme();
        QCoreApplication::processEvents();
        if (kelvast::IComKelvast *cad = w.Cad().get())
            cadCheck(cad->Zoom_ex(), "Zoom_ex");
    });

    // "Calcola le coordinate E,N,Q": the points book rebuilt from every station's readings.
    r.Register(QStringLiteral("Calcola_ENQ"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) {
        auto *book = editor<survey::TFormCoord>(w, "TFormCoord");
        auto *stations = editor<survey::TFormStazioni>(w, "TFormStazioni");
        auto *readings = editor<survey::TFormBattute>(w, "TFormBattute");
        const QString stz = w.BaseName() + QStringLiteral(".STZ");
        if (!book || !stations || !readings || !w.ProjectOpen())
            return;
        if (!haveStations(w, stz))
            return;
        const QString enq = w.BaseName() + QStringLiteral(".ENQ");
        // An empty points file (the stations or readings saved beside a book without points)
        // holds no book to replace: nothing to ask about.
        if (QFileInfo(enq).size() > 0
            && !platform::dialogs::askYesNo(&w, tr("La procedura sostituisce il libretto ENQ esistente.")
                                                    + QStringLiteral("\r\n")
                                                    + tr("Sei sicuro di volere rigenerare il rilievo ? ")))
            return;
        bindQuietStations(w, stations);
        readings->ResetForFile(stz, stations, true, nullptr);
        book->ResetForFile(enq, false);
        book->show();
        readings->ComputePointBook(book);
        // The offset sets' points join the book.
        if (auto *offsets = editor<survey::TFormSquadri>(w, "TFormSquadri")) {
            offsets->ResetForFile(w.BaseName() + QStringLiteral(".TOPOGRAFIA"), true, book);
            offsets->ComputeAllOffsets();
            offsets->ResetForFile(QString(), false, nullptr);
        }
        book->SavePointBook();
        QCoreApplication::processEvents();
    }));

    // "Dichiarazione" of "Poligonali": the traverses list in edit mode, drawn from its file.
    r.Register(QStringLiteral("DefTopPol"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *list = editor<survey::TFormPoligTopog>(w, "TFormPoligTopog");
        if (!list || !w.ProjectOpen())
            return;
        const QString pol = w.BaseName() + QStringLiteral(".POLTPG");
        list->ResetForFile(pol, false);
        list->show();
        if (QFileInfo::exists(pol)) {
            QCoreApplication::processEvents();
            list->LoadTraverses(true);
        }
    });

    // "Vertici" of "Poligonali": every traverse computed and drawn, then the one the user closes
    // the list on opened in the traverse editor.
    r.Register(QStringLiteral("TopPolVert"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *book = editor<survey::TFormCoord>(w, "TFormCoord");
        auto *stations = editor<survey::TFormStazioni>(w, "TFormStazioni");
        auto *readings = editor<survey::TFormBattute>(w, "TFormBattute");
        auto *list = editor<survey::TFormPoligTopog>(w, "TFormPoligTopog");
        auto *traverse = editor<survey::TFormVERTPOL>(w, "TFormVERTPOL");
        if (!book || !stations || !readings || !list || !traverse || !w.ProjectOpen())
            return;
        const QString pol = w.BaseName() + QStringLiteral(".POLTPG");
        const QString stz = w.BaseName() + QStringLiteral(".STZ");
        if (!QFileInfo::exists(pol)) {
            platform::dialogs::showError(&w, tr("Nessuna poligonale definita !"));
            return;
        }
        if (!QFileInfo::exists(stz)) {
            platform::dialogs::showError(&w, tr("Nessuna stazione definita !"));
            return;
        }
        newDrawing(w);
        bindLockedPointBook(w, book);
        bindQuietStations(w, stations);
        readings->ResetForFile(stz, stations, true, nullptr);
        list->ResetForFile(pol, true);
        list->LoadTraverses(true);
        QCoreApplication::processEvents();
        const int n = list->List().Count();
        list->ProgressBar()->setRange(0, n);
        list->show();
        for (int r = 1; r <= n; ++r) {
            list->ProgressBar()->setValue(r);
            traverse->ResetForFile(pol, true, nullptr, readings, stations);
            traverse->SetTraverse(list->GetTraverseRow(r));
            traverse->LoadTraverse(true);
            // The row keeps the group the traverse editor drew.
            list->SetRowGroup(r, traverse->GroupHandle());
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        traverse->ResetForFile(pol, false, book, readings, stations);
        QPointer<survey::TFormVERTPOL> target = traverse;
        list->SetOnTraverseChosen([target](const alignment::TAxisRecord &t) {
            if (target)
                target->ShowTraverse(t);
        });
    });

    // "Disegno planimetrico": the drawings list, modal with its buttons; "Esegui disegno" draws.
    r.Register(QStringLiteral("DisegnaPlanimetria1"), TCommandRule::EditorCommand, [&w](QAction *) {
        TDialogoTraccDisegni *drawings = w.DrawingsList();
        if (!drawings)
            return;
        drawings->hide();
        platform::dialogs::execDialog(*drawings);
    });

    // The intersections: the points book loaded and drawn, then the dialog modeless over it.
    const struct {
        const char *item;
        void (*show)(survey::TFormCoord *);
    } intersections[] = {{"Intersezioneinavanti1", &survey::ShowForwardIntersection},
                         {"IntersezioneSNELLIUS", &survey::ShowSnelliusResection},
                         {"InteresezioneHansen1", &survey::ShowHansenResection}};
    for (const auto &i : intersections)
        r.Register(QString::fromLatin1(i.item), TCommandRule::EditorCommand, [&w, show = i.show](QAction *) {
            auto *book = editor<survey::TFormCoord>(w, "TFormCoord");
            if (!book || !w.ProjectOpen())
                return;
            // Refused before the drawing is replaced: the CAD window keeps what it shows.
            const QString enq = w.BaseName() + QStringLiteral(".ENQ");
            if (!QFileInfo::exists(enq)) {
                platform::dialogs::showError(&w, tr("Genera prima il libretto dei punti !"));
                return;
            }
            newDrawing(w);
            book->ResetForFile(enq, false);
            book->show();
            book->LoadPointBook(true);
            QCoreApplication::processEvents();
            book->hide();
            show(book);
        });
}

} // namespace shell
