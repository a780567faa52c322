// The sections list and the section editor.
#include "shell/Commands.h"
#include "shell/mainunit.h"
#include "shell/REMain.h"

#include "cadserver/api/IComKelvast.h"
#include "alignment/core/AxesList.h"
#include "alignment/forms/FormPolig.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/DialogoTabulati.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "sections/forms/FormArchivioSezioniReti.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "survey/forms/D_sel_Sezioni.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QFileInfo>
#include <QPointer>
#include <QTextEdit>

namespace shell {

namespace {

void letSectionMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void showCadCursor(Tmainform &w, bool on)
{
    if (kelvast::IComKelvast *cad = w.Cad().get())
        w.CadCheck(cad->set_mostra_nascondi_cursore_w(on), QStringLiteral("set_mostra_nascondi_cursore_w"));
}

// The project's sections bound read-only and loaded without drawing, the user's choice of the
// active sections, the list shown; null (silently) without a sections file.
sections::TFormSEZ *chooseActiveSections(Tmainform &w, QString &sez)
{
    auto *list = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
    if (!list || !w.ProjectOpen())
        return nullptr;
    sez = platform::findFileCaseless(w.BaseName() + QStringLiteral(".SEZ"));
    if (sez.isEmpty())
        return nullptr;
    list->ResetForFile(sez, true);
    letSectionMessagesThrough();
    list->LoadSections(false);
    survey::ShowSectionSelection(list->List());
    list->RefreshGrid();
    list->show();
    return list;
}

// "STANDARD": the road template archive of the project, its default axes those of the axes
// file, template 1 shown.
void openRoadTemplates(Tmainform &w)
{
    auto *archive = qobject_cast<sections::TFormArchivioSezioniTipo *>(w.Editors().Editor(QStringLiteral("TFormArchivioSezioniTipo")));
    auto *axes = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    if (!archive || !axes || !w.ProjectOpen())
        return;
    const QString pol = platform::findFileCaseless(w.BaseName() + QStringLiteral(".POL"));
    if (pol.isEmpty()) {
        platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Definisci prima gli Assi !")));
        return;
    }
    if (kelvast::IComKelvast *cad = w.Cad().get())
        w.CadCheck(cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))), QStringLiteral("Nuovo_disegno"));
    axes->ResetForFile(pol);
    axes->LoadAxes(true);
    archive->OpenArchive(w.BaseName() + QStringLiteral(".SXP"), true);
    QStringList names;
    for (int row = 0; row <= axes->List().Count(); ++row)
        names << axes->List().Cell(1, row);
    archive->SetAxisList(&names);
    axes->ResetForFile(QString());
    archive->SelectTemplate(1);
    archive->SetNumberField(1);
    archive->show();
    letSectionMessagesThrough();
}

// "SCAVO RETI": the trench template archive of the project, template 1 shown.
void openTrenchTemplates(Tmainform &w)
{
    auto *archive = qobject_cast<sections::TFormArchivioSezioniReti *>(w.Editors().Editor(QStringLiteral("TFormArchivioSezioniReti")));
    if (!archive || !w.ProjectOpen())
        return;
    if (platform::findFileCaseless(w.BaseName() + QStringLiteral(".POL")).isEmpty()) {
        platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Definisci prima gli Assi !")));
        return;
    }
    if (kelvast::IComKelvast *cad = w.Cad().get())
        w.CadCheck(cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))), QStringLiteral("Nuovo_disegno"));
    archive->OpenArchive(w.BaseName() + QStringLiteral(".SXP"), true);
    archive->SelectTemplate(1);
    archive->show();
    letSectionMessagesThrough();
}

// "Disegno sezioni" (the ground and project sheets), "Disegno sezioni  trasversali" and
// "Disegno Aree sezioni" (the cross sections, with their areas filled for the last) of the
// active sections, side by side. Whatever stops the drawing, the list is closed, the editor let
// go of the file and the cursor shown again before the failure goes on.
void drawActiveSections(Tmainform &w, const QString &item)
{
    auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
    if (!editor || !w.ProjectOpen())
        return;
    w.SelectLayer(0);
    kelvast::IComKelvast *cad = w.Cad().get();
    if (cad)
        w.CadCheck(cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS")).left(255)), QStringLiteral("Nuovo_disegno"));
    QString sez;
    sections::TFormSEZ *list = chooseActiveSections(w, sez);
    if (!list)
        return;
    auto *archive = qobject_cast<sections::TFormArchivioSezioniTipo *>(w.Editors().Editor(QStringLiteral("TFormArchivioSezioniTipo")));
    if (archive) {
        archive->OpenArchive(w.BaseName() + QStringLiteral(".SXP"), false);
        archive->SetPreviewMode(false);
    }
    letSectionMessagesThrough();
    double x = 0.0, y = -1.0;
    editor->ResetForFile(sez, true, false);
    auto finish = [&] {
        list->close();
        letSectionMessagesThrough();
        editor->ResetForFile(QString(), true, true);
        showCadCursor(w, true);
    };
    sections::TSectionsList &rows = list->List();
    QProgressBar *progress = list->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    if (progress)
        progress->setRange(0, std::max(rows.SectionCount(), 1));
    try {
        showCadCursor(w, false);
        for (int row = 1; row <= rows.SectionCount(); ++row) {
            const foundation::TSectionRecord record = rows.GetSectionRow(row);
            if (record.Number <= 0)
                continue;
            if (progress)
                progress->setValue(row);
            editor->SetTemplateArchive(archive);
            editor->LoadSection(record);
            letSectionMessagesThrough();
            if (item == QLatin1String("Menu_disSEz1"))
                editor->DrawSectionSheet(x, y);
            else
                editor->DrawCrossSection(x, y, item == QLatin1String("DisegnoAreesezioni1") ? 1 : 0, 0.0, 0.0);
            x += 5.0;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (cad)
        w.CadCheck(cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
    letSectionMessagesThrough();
}

// "Montaggio sezioni": the template of every active section fitted on its ground, in row order,
// into the working layer; the report in the text window. It stops at the first active section
// without a template, keeping what was mounted before it.
void mountSections(Tmainform &w)
{
    auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
    auto *archive = qobject_cast<sections::TFormArchivioSezioniTipo *>(w.Editors().Editor(QStringLiteral("TFormArchivioSezioniTipo")));
    TRtfMainForm *text = w.TextWindow();
    if (!editor || !archive || !text || !w.ProjectOpen())
        return;
    if (w.CurrentLayerIndex() == 0) {
        platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Selezionare uno strato diverso da - TERRENO - !")));
        return;
    }
    // The report replaces the text window's text: asked about first, before anything is mounted.
    const TProgramText report = text->ProgramText();
    if (!report)
        return;
    QString sez;
    sections::TFormSEZ *list = chooseActiveSections(w, sez);
    if (!list)
        return;
    letSectionMessagesThrough();
    archive->OpenArchive(w.BaseName() + QStringLiteral(".SXP"), false);
    editor->ResetForFile(sez, true, false);
    sections::TSectionsList &rows = list->List();
    // A crossfall entered or changed after the sections were saved is offered to them first.
    std::vector<foundation::TSectionRecord> chosen;
    for (int row = 1; row <= rows.SectionCount(); ++row)
        if (const foundation::TSectionRecord record = rows.GetSectionRow(row); record.Number > 0)
            chosen.push_back(record);
    OfferCrossfallUpdate(w, &w, sez, chosen);
    showCadCursor(w, false);
    report->clear();
    report->append(drawing::TranslateText(QStringLiteral("REPORT MONTAGGIO SEZIONI")));
    for (int row = 1; row <= rows.SectionCount(); ++row) {
        const foundation::TSectionRecord record = rows.GetSectionRow(row);
        if (record.Number <= 0)
            continue;
        if (record.TemplateNumber < 1 || record.TemplateFamily.isEmpty()) {
            platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Sezione")) + QStringLiteral(" : <") + record.Name
                                                 + QStringLiteral("> ")
                                                 + drawing::TranslateText(QStringLiteral("Manca il codice della sezione tipo ")));
            break;
        }
        editor->SetTemplateArchive(archive);
        editor->LoadSection(record);
        const QString mounted = editor->MountTemplate();
        // The report's lines end with CR LF; the text window takes them as paragraphs.
        QString lines = mounted;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (lines.endsWith(u'\n'))
            lines.chop(1);
        report->append(lines);
        letSectionMessagesThrough();
    }
    list->close();
    letSectionMessagesThrough();
    editor->ResetForFile(QString(), true, true);
    showCadCursor(w, true);
    text->ShowRestored();
}

} // namespace

void RegisterSectionCommands(Tmainform &w, TCommandRegistry &r)
{
    // "Montaggio sezioni" (its tool button forwards to it).
    r.Register(QStringLiteral("Montaggioseztipo1"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) { mountSections(w); }));

    // "STANDARD" (its tool-bar item forwards to the menu's).
    r.Register(QStringLiteral("STANDARD1"), TCommandRule::EditorCommand, [&w](QAction *) { openRoadTemplates(w); });
    // "SCAVO RETI" (its tool-bar item forwards to the menu's).
    r.Register(QStringLiteral("SCAVORETI1"), TCommandRule::EditorCommand, [&w](QAction *) { openTrenchTemplates(w); });

    // "Tracce  Picchetti  Quote": the plan drawing, then the sections list bound to the project's
    // sections file with the editor as the handler of a chosen section.
    r.Register(QStringLiteral("PicchettieQuote1"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) {
        auto *list = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
        auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
        if (!list || !editor || !w.ProjectOpen())
            return;
        // The plan drawing with the drawings list's current choices starts the drawing.
        if (TDialogoTraccDisegni *drawings = w.DrawingsList())
            drawings->DrawUnattended();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QString sez = w.BaseName() + QStringLiteral(".SEZ");
        list->ResetForFile(sez, false);
        if (!QFileInfo::exists(sez))
            list->SaveSections();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        list->LoadSections(true);
        editor->ResetForFile(sez, false, true);
        QPointer<sections::TFormSEZ> rowsOwner = list;
        list->SetSectionEditor(editor, [&w, editor](const QString &path, const foundation::TSectionRecord &record) {
            editor->OpenSection(path, record);
            // A section mounted with a road template can be mounted again from the editor: the
            // project's archive is linked, its default axes those of the axes file.
            auto *archive =
                qobject_cast<sections::TFormArchivioSezioniTipo *>(w.Editors().Editor(QStringLiteral("TFormArchivioSezioniTipo")));
            if (!archive || record.TemplateFamily != QStringLiteral("STANDARD") || record.TemplateNumber <= 0)
                return;
            archive->OpenArchive(w.BaseName() + QStringLiteral(".SXP"), true);
            alignment::TAxesList axes;
            const QString pol = platform::findFileCaseless(w.BaseName() + QStringLiteral(".POL"));
            if (!pol.isEmpty())
                axes.Load(pol);
            QStringList names;
            for (int row = 0; row <= axes.Count(); ++row)
                names << axes.Cell(1, row);
            archive->SetAxisList(&names);
            editor->SetTemplateArchive(archive);
        });
        // The template chosen in the editor's mounting belongs to the section's row.
        editor->SetOnTemplateChosen([rowsOwner](std::int32_t code, std::int32_t number) {
            if (!rowsOwner)
                return;
            sections::TSectionsList &rows = rowsOwner->List();
            const int row = rows.RowOfCode(code);
            if (row < 1)
                return;
            foundation::TSectionRecord r = rows.GetSectionRow(row);
            r.TemplateNumber = number;
            rows.SetSectionRow(row, r);
            rowsOwner->RefreshGrid();
            rowsOwner->SaveSections();
        });
        list->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }));

    for (const char *item : {"Menu_disSEz1", "Menu_disSEz2", "DisegnoAreesezioni1"}) {
        const QString name = QString::fromLatin1(item);
        r.Register(name, TCommandRule::EditorCommand, [&w, name](QAction *) { drawActiveSections(w, name); });
    }

    // "Calcola le aree": the cut and fill areas of the active sections, stored as a listing.
    r.Register(QStringLiteral("menu_aree"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
        if (!editor || !w.ProjectOpen())
            return;
        w.SelectLayer(0);
        const QString title = drawing::TranslateText(QStringLiteral("AREA SEZIONI"));
        QString sez;
        sections::TFormSEZ *list = chooseActiveSections(w, sez);
        if (!list)
            return;
        letSectionMessagesThrough();
        QStringList listing{QStringLiteral("\t\t\t") + drawing::TranslateText(QStringLiteral("CALCOLO AREE DELLE SEZIONI"))};
        editor->ResetForFile(sez, true, false);
        showCadCursor(w, true);
        sections::TSectionsList &rows = list->List();
        for (int row = 1; row <= rows.SectionCount(); ++row) {
            const foundation::TSectionRecord record = rows.GetSectionRow(row);
            if (record.Number <= 0)
                continue;
            editor->LoadSection(record);
            letSectionMessagesThrough();
            editor->Editor().AreaReport(listing);
        }
        list->close();
        editor->ResetForFile(QString(), true, true);
        showCadCursor(w, false);
        letSectionMessagesThrough();
        foundation::TDialogoTabulati archive(&w);
        archive.SetProject(w.BaseName() + QStringLiteral(".TOP"));
        archive.StoreDocument(title, listing);
    });

    // "Quote dalle sezioni": the level of the working layer on the axis of every active section.
    r.Register(QStringLiteral("Quotedallesezioni1"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) {
        auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
        if (!editor || !w.ProjectOpen())
            return;
        QString sez;
        sections::TFormSEZ *list = chooseActiveSections(w, sez);
        if (!list)
            return;
        showCadCursor(w, false);
        letSectionMessagesThrough();
        editor->ResetForFile(sez, true, false);
        sections::TSectionsList &rows = list->List();
        for (int row = 1; row <= rows.SectionCount(); ++row) {
            const foundation::TSectionRecord record = rows.GetSectionRow(row);
            if (record.Number <= 0)
                continue;
            editor->LoadSection(record);
            letSectionMessagesThrough();
            const int layer = editor->Editor().CurrentLayerIndex();
            if (const std::optional<double> level = editor->Editor().LevelAtOffset(0.0))
                rows.SetSectionLevel(layer, row, true, *level);
            else
                rows.SetSectionLevel(layer, row, false, 0.0);
        }
        list->SaveSections();
        list->close();
        letSectionMessagesThrough();
        editor->ResetForFile(QString(), true, true);
        letSectionMessagesThrough();
    }));
}

} // namespace shell
