// Program settings file and form-consistency file.
#include "foundation/core/U_Stato_form.h"

#include "platform/core/folders.h"

#include <QFileInfo>

namespace foundation {

namespace {
const QString kUltimiFiles = QStringLiteral("ULTIMIFILES");
const QString kConfigStrumento = QStringLiteral("CONFIGSTRUMENTO");
const QString kConsistente = QStringLiteral("CONSISTENTE");
} // namespace

QStringList RecentProjects;
TconfigStrumento configStrumento;

// --- Tconfigurazione ----------------------------------------------------------------------

QString Tconfigurazione::SettingsFileName()
{
    // Taking the extension off first lets a renamed executable keep settings of its own:
    // "survey.exe" gives the base name "survey".
    QString baseName = platform::changeFileExt(QFileInfo(platform::executablePath()).fileName(), QString());
    if (baseName.isEmpty())
        baseName = QStringLiteral("terravox"); // the running executable could not be told
    return platform::settingsFilePath(baseName, QStringLiteral(".INI"));
}

Tconfigurazione::Tconfigurazione()
    : TBigIniFile(SettingsFileName())
{
}

void LoadSettings()
{
    // Both globals are reset before the file is touched, so an exception from opening or reading
    // it leaves an empty list and the defaults, not a mixture of old and new values.
    RecentProjects.clear();
    configStrumento = TconfigStrumento();
    Tconfigurazione ini;
    QStringList list;
    ini.ReadSectionValues(kUltimiFiles, list);
    // The first line is the one of the key "FILES"; the paths follow it.
    if (!list.isEmpty())
        list.removeFirst();
    RecentProjects = list;

    // A default-built record supplies the fallback for any missing key, so the defaults are stated
    // once, in the struct.
    const TconfigStrumento d;
    configStrumento.configurato = ini.ReadBool(kConfigStrumento, QStringLiteral("configurato"), d.configurato);
    configStrumento.idstrumento = ini.ReadInteger(kConfigStrumento, QStringLiteral("idstrumento"), d.idstrumento);
    configStrumento.idBaudrate = ini.ReadInteger(kConfigStrumento, QStringLiteral("idBaudrate"), d.idBaudrate);
    configStrumento.idDatabits = ini.ReadInteger(kConfigStrumento, QStringLiteral("idDatabits"), d.idDatabits);
    configStrumento.idstopbits = ini.ReadInteger(kConfigStrumento, QStringLiteral("idstopbits"), d.idstopbits);
    configStrumento.idparity = ini.ReadInteger(kConfigStrumento, QStringLiteral("idparity"), d.idparity);
    configStrumento.deviceporta = ini.ReadString(kConfigStrumento, QStringLiteral("deviceporta"), d.deviceporta);
}

void SaveSettings()
{
    Tconfigurazione ini;
    // The leading line break leaves the "FILES" line without a path. Two projects give that key
    // line followed by two lines with one bare path apiece, which is why LoadSettings drops the
    // first line and takes the rest.
    QString text = QStringLiteral("\r\n");
    for (const QString &path : std::as_const(RecentProjects))
        text += path + QStringLiteral("\r\n");
    // The path lines carry no key, so the old list is cleared with its whole section before the
    // new one goes in.
    ini.EraseSection(kUltimiFiles);
    ini.WriteString(kUltimiFiles, QStringLiteral("FILES"), text);

    ini.EraseSection(kConfigStrumento);
    ini.WriteBool(kConfigStrumento, QStringLiteral("configurato"), true);
    ini.WriteInteger(kConfigStrumento, QStringLiteral("idstrumento"), configStrumento.idstrumento);
    ini.WriteInteger(kConfigStrumento, QStringLiteral("idBaudrate"), configStrumento.idBaudrate);
    ini.WriteInteger(kConfigStrumento, QStringLiteral("idDatabits"), configStrumento.idDatabits);
    ini.WriteInteger(kConfigStrumento, QStringLiteral("idstopbits"), configStrumento.idstopbits);
    ini.WriteInteger(kConfigStrumento, QStringLiteral("idparity"), configStrumento.idparity);
    ini.WriteString(kConfigStrumento, QStringLiteral("deviceporta"), configStrumento.deviceporta);
    // Written here rather than by the destructor, so that a failure reaches the caller.
    ini.UpdateFile();
    // Reached after a successful write, so a failure keeps the list for another try. A second save
    // without LoadSettings in between would store an empty list.
    RecentProjects.clear();
}

// --- TstatoForm ---------------------------------------------------------------------------

namespace {
// Without a project there is no consistency file: an empty name would otherwise become a
// stray ".XSTFORM" in the working folder.
QString stateFileName(const QString &projectFile)
{
    // "road.abc" gives "road.XSTFORM" in the same folder.
    return projectFile.isEmpty() ? QString() : platform::changeFileExt(projectFile, QStringLiteral(".XSTFORM"));
}
} // namespace

TstatoForm::TstatoForm(const QString &fileName)
    : TBigIniFile(stateFileName(fileName))
{
}

bool TstatoForm::IsConsistent(const QString &section)
{
    // Differs from IsConsistentOrNew just in the fallback, which decides the answer when the
    // section has no flag.
    return ReadBool(section, kConsistente, false);
}

bool TstatoForm::IsConsistentOrNew(const QString &section)
{
    return ReadBool(section, kConsistente, true);
}

void TstatoForm::SetConsistent(const QString &section, bool flag)
{
    // Uses the key both readers look up, so once a flag is stored they agree and their different
    // fallbacks no longer matter.
    WriteBool(section, kConsistente, flag);
}

} // namespace foundation
