/*
 * Brings up the CAD module inside a host widget and takes it down again, and answers dialogs in
 * the user's place. TCadModule's constructor registers the module, creates its object and opens
 * its window; a step that fails leaves a reason in the error text, which Started turns into a
 * skipped benchmark. TYesToAll swaps the dialog provider for its own lifetime.
 */
#include "benchsupport.h"

#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace benchsupport {

TCadModule::TCadModule()
{
    QFile::remove(platform::classRegistryPath());
    const QString module = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kelvast::kKelvastModuleName));
    if (platform::registerServer(module, &error) != platform::S_OK
        || platform::createInstance(kelvast::CLSID_ComKelvast, cad, &error) != platform::S_OK) {
        if (error.isEmpty())
            error = QStringLiteral("the CAD module was not created");
        return;
    }
    host = std::make_unique<QWidget>();
    host->resize(1000, 760);
    host->show();
    kelvast::THwnd window = 0;
    // The chain stops at the first call that fails, so the window is shown and sized only once it
    // has been opened in the host.
    if (cad->init_Cadform(platform::winmsg::handleOf(host.get()), false, &window) != platform::S_OK || window <= 0
        || cad->mostra() != platform::S_OK || cad->ModificaDimFormCad(0, 0, 1000, 760) != platform::S_OK)
        error = QStringLiteral("the CAD window did not open");
}

TCadModule::~TCadModule()
{
    // The module is released before the host its window was opened in.
    cad.reset();
    host.reset();
    QFile::remove(platform::classRegistryPath());
}

bool TCadModule::Started(benchmark::State &state) const
{
    if (ok())
        return true;
    state.SkipWithError(error.toStdString().c_str());
    return false;
}

TYesToAll::TYesToAll()
    : previous(platform::dialogs::setProvider([](const platform::dialogs::Request &) {
          platform::dialogs::Answer a;
          a.accepted = true;
          a.button = platform::dialogs::Yes;
          return a;
      }))
{
}

TYesToAll::~TYesToAll()
{
    platform::dialogs::setProvider(previous);
}

} // namespace benchsupport
