// Small services of the CAD server library: where it and its host live, its version strings,
// memory figures, outside programs and its settings file.
#include "drawing/core/cad_utility.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/core/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <dlfcn.h>
#include <sys/sysinfo.h>

namespace drawing {

namespace {

// Runs outside programs and waits for them, reads memory figures from the system, locates the
// loaded library and the host executable, and reads or changes entries of the settings file. The
// converter, the vectorizer and both RunAndWait forms go through run, whose result keeps "not
// started" apart from an exit code of 0. The settings functions each build their own
// Tconfigurazione on CadSettingsFileName, so no settings object is shared between calls. Waiting
// has no time limit, so a program that never ends blocks its caller.
struct TRunResult {
    bool started = false;
    int32_t exitCode = 0;
};

TRunResult run(const QString &program, const QStringList &arguments)
{
    TRunResult result;
    if (program.isEmpty())
        return result;
    QProcess p;
    // The program's output goes straight to this process's own output and error streams.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(-1))
        return result;
    result.started = true;
    p.waitForFinished(-1);
    // A program that crashed has no usable exit code and reports 0, as does one that never
    // started. Zero alone is therefore no proof of success.
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 0;
    return result;
}

// /proc/meminfo values in kB; 0 when absent.
uint64_t memInfo(const QByteArray &key)
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The colon makes the whole key match, not just its beginning. A line such as "SwapTotal:
    // 2097148 kB" is cut after the colon, trimmed and split at the blank, leaving 2097148.
    for (const QByteArray &line : lines)
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toULongLong();
    return 0;
}

bool runConverter(const QString &fileName, const QString &targetExt, const QString &switchArg, QString *error)
{
    // Returns false so that each failure can store its message and leave in one statement; callers
    // may pass a null error.
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QString converter = DwgConverterPath();
    if (converter.isEmpty())
        return fail(TranslateText(QStringLiteral("Nessun convertitore DWG/DXF configurato: indicarlo nel file ")) +
                    CadSettingsFileName() + QStringLiteral(" [PROGRAMMI_ESTERNI] ConvertitoreDWG"));
    const QString target = platform::changeFileExt(fileName, targetExt);
    const QFileInfo before(target);
    // State of the target before the run, copied into plain values for comparison afterwards. An
    // older conversion may already be there, so its mere existence would prove nothing.
    const bool existed = before.exists();
    const QDateTime stamp = existed ? before.lastModified() : QDateTime();
    const qint64 size = existed ? before.size() : -1;
    const TRunResult r = run(converter, {fileName, QStringLiteral("-acad12"), switchArg});
    if (!r.started)
        return fail(TranslateText(QStringLiteral("Impossibile avviare il convertitore DWG/DXF ")) + converter);
    // A new QFileInfo reads the file's state again after the run. Success means the file appeared,
    // or its time or size changed; an old file with both unchanged counts as not written. The
    // converter's exit code is not consulted.
    const QFileInfo after(target);
    if (!after.exists() || (existed && after.lastModified() == stamp && after.size() == size))
        return fail(TranslateText(QStringLiteral("Il convertitore DWG/DXF non ha scritto il file ")) + target);
    if (error)
        error->clear();
    return true;
}

} // namespace

int SplitString(const QString &text, const QString &separator, CadArrayDinamicoStringhe &items)
{
    // The namespace must be spelled out: an unqualified call would find this same function and
    // recurse without end.
    return foundation::SplitString(text, separator, items);
}

int32_t MemoryLoadPercent()
{
    const uint64_t total = memInfo("MemTotal") + memInfo("SwapTotal");
    const uint64_t available = memInfo("MemAvailable") + memInfo("SwapFree");
    // Without readable figures the total is 0, and the division below must not be reached.
    if (total == 0)
        return 0;
    // Multiplying before dividing keeps the integer percentage. With 20000000 kB in total and
    // 13000000 available, 65 percent is free and the load is 35.
    return 100 - static_cast<int32_t>((100 * available) / total);
}

uint64_t TotalPhysicalMemory()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes; widening it first makes the product 64-bit.
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

QString ServerLibraryPath()
{
    Dl_info info{};
    // dladdr is given this function's own address, so it names the file this code was loaded from,
    // be it the library or an executable it is linked into. The name test below rejects the
    // latter.
    if (!dladdr(reinterpret_cast<void *>(&ServerLibraryPath), &info) || !info.dli_fname)
        return QString();
    const QString path = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
    if (QFileInfo(path).fileName().compare(QStringLiteral("libkelvast.so"), Qt::CaseInsensitive) != 0)
        return QString();
    return path;
}

QString ServerLibraryFolder()
{
    const QString path = ServerLibraryPath();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

// Entries 6 and 10 are empty, so a caller cannot tell them from an unknown index.
QString VersionInfoString(int index)
{
    switch (index) {
    case 1: return QStringLiteral("N.R.P.");
    case 2: return QStringLiteral("Kelvast - server CAD");
    case 3: return QStringLiteral("0.1.0.0");
    case 4: return QStringLiteral("Kelvast");
    case 5: return QStringLiteral("GPL-3.0-or-later");
    case 6: return QString();
    case 7: return QStringLiteral("libkelvast.so");
    case 8: return QStringLiteral("Kelvast");
    case 9: return QStringLiteral("0.1.0");
    case 10: return QString();
    default: return QString();
    }
}

int32_t RunAndWait(const QString &program, const QStringList &arguments, int showMode)
{
    Q_UNUSED(showMode);
    return run(program, arguments).exitCode;
}

int32_t RunAndWait(const QString &commandLine, int showMode)
{
    // The first piece is the program: conv "a b.dwg" -x gives conv with the arguments a b.dwg and
    // -x. A blank line has no pieces and returns 0 without starting anything.
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return 0;
    const QString program = parts.takeFirst();
    return RunAndWait(program, parts, showMode);
}

QString DwgConverterPath()
{
    Tconfigurazione settings;
    // Trimming makes a value of blanks count as not configured, which runConverter detects by the
    // empty result.
    return settings.ReadString(QStringLiteral("PROGRAMMI_ESTERNI"), QStringLiteral("ConvertitoreDWG"), QString()).trimmed();
}

bool ConvertDwgToDxf(const QString &fileName, QString *error)
{
    return runConverter(fileName, QStringLiteral(".DXF"), QStringLiteral("-dxf"), error);
}

bool ConvertDxfToDwg(const QString &fileName, QString *error)
{
    return runConverter(fileName, QStringLiteral(".DWG"), QStringLiteral("-dwg"), error);
}

QString MainProgramFolder()
{
    return platform::executableFolder() + u'/';
}

QString FerantoPath()
{
    Tconfigurazione settings;
    const QString configured =
        settings.ReadString(QStringLiteral("PROGRAMMI_ESTERNI"), QStringLiteral("Vettorizzatore"), QString()).trimmed();
    // A configured path is returned without checking that it exists. Otherwise the file is sought
    // beside the executable in any letter case; if it is not found, the expected path is still
    // returned, and starting it then fails.
    if (!configured.isEmpty())
        return configured;
    const QString beside = platform::findFileCaseless(MainProgramFolder() + QStringLiteral("Feranto.EXE"));
    return beside.isEmpty() ? MainProgramFolder() + QStringLiteral("Feranto.EXE") : beside;
}

bool LaunchFeranto(const QString &fileName)
{
    // True says only that the program started, not how it ended, and the call returns after it has
    // closed.
    return run(FerantoPath(), {fileName}).started;
}

QString StructuralDataFolderSetting()
{
    Tconfigurazione settings;
    return settings.ReadString(QStringLiteral("PROGRAMMI_ESTERNI"), QStringLiteral("CartellaDatiStrutturale"), QString()).trimmed();
}

void SetStructuralDataFolderSetting(const QString &folder)
{
    Tconfigurazione settings;
    if (folder.trimmed().isEmpty()) {
        // The key is removed by rewriting its section without it, so the lines must be read before
        // the section is erased.
        QStringList section;
        settings.ReadSectionValues(QStringLiteral("PROGRAMMI_ESTERNI"), section);
        settings.EraseSection(QStringLiteral("PROGRAMMI_ESTERNI"));
        for (const QString &line : section)
            if (!line.startsWith(QStringLiteral("CartellaDatiStrutturale="), Qt::CaseInsensitive))
                settings.WriteString(QStringLiteral("PROGRAMMI_ESTERNI"), line.section(u'=', 0, 0), line.section(u'=', 1));
    } else {
        settings.WriteString(QStringLiteral("PROGRAMMI_ESTERNI"), QStringLiteral("CartellaDatiStrutturale"), folder.trimmed());
    }
    settings.UpdateFile();
}

QString StructuralDataFolderWhere()
{
    // The path is filled in after translation, so the text being looked up stays the same for
    // every user.
    return TranslateText(QStringLiteral("Indicarla con il pulsante \"Variabili ambiente\" della scheda \"Formato\" (comando MODIVAR), riga \"Cartella dati programma strutturale\", "
                                        "oppure nel file %1, sezione [PROGRAMMI_ESTERNI], chiave CartellaDatiStrutturale"))
        .arg(QDir::toNativeSeparators(CadSettingsFileName()));
}

QString ClipboardTempFileName()
{
    return platform::userSettingsFolder() + QStringLiteral("/Kelvast.TMPCLIP");
}

// Used both to open the settings and in messages that tell the user where to edit them, so the two
// name the same file.
QString CadSettingsFileName()
{
    return platform::userSettingsFolder() + QStringLiteral("/Kelvast.ini");
}

Tconfigurazione::Tconfigurazione()
    : foundation::TBigIniFile(CadSettingsFileName())
{
}

} // namespace drawing
