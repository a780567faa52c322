// Entry point of the main program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Viatrix - N.R.P."));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Viatrix - N.R.P."));
    w.show();
    return app.exec();
}
