// Entry point of the main program.
#include "shell/mainunit.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Viatrix - N.R.P."));
    shell::Tmainform mainform;
    mainform.showMaximized();
    return app.exec();
}
