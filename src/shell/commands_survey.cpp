// The survey books of the "Libretti" menu.
#include "shell/Commands.h"
#include "shell/mainunit.h"

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/ETerravox.h"
#include "survey/forms/formE_N_Q.h"

#include <QFileInfo>

namespace shell {

namespace {

void cadCheck(std::int32_t status, const char *what)
{
    if (status < 0)
        throw foundation::ETerravox(QString::fromLatin1(what) + QStringLiteral(": 0x")
                                    + QString::number(static_cast<quint32>(status), 16));
}

} // namespace

void RegisterSurveyCommands(Tmainform &w, TCommandRegistry &r)
{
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
}

} // namespace shell
