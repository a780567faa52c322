// Entry point of the main program.
#include "platform/core/classregistry.h"
#include "shell/mainunit.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Numbers with the point whatever the desktop's language; the application object has just
    // taken the C library's conventions from the desktop, and Qt's default locale is the
    // desktop's until here.
    shell::UseProgramNumbers();
    QApplication::setApplicationDisplayName(QStringLiteral("Viatrix - N.R.P."));
    int status = 0;
    {
        // The main window releases the editors, then the CAD host window with its server object
        // and the server's window: nothing of a module is alive once it is gone.
        shell::Tmainform mainform;
        mainform.showMaximized();
        status = app.exec();
    }
    // Windows of a module that asked for a deferred delete go now, while their code is loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The modules end here, in this order after their objects, while Qt still runs: their own
    // ends (settings written, shared state cleared) never meet a freed object.
    platform::freeUnusedModules();
    return status;
}
