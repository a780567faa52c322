// Entry point of the main program.
#include "shell/mainunit.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Viatrix - N.R.P."));
    shell::Tmainform mainform;
    mainform.showMaximized();
    // A picture of the started program for checks of the layout: TERRAVOX_SCREENSHOT names the
    // PNG file; the program writes it once start-up has settled and ends.
    const QString shot = qEnvironmentVariable("TERRAVOX_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(2500, &mainform, [&mainform, shot] {
            mainform.grab().save(shot, "PNG");
            QCoreApplication::exit(0);
        });
    }
    return app.exec();
}
