// Any bytes must load as a sectioned file, and what the store writes must load back the same.
#include "foundation/core/BigIni.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using foundation::TBigIniFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    QStringList first;
    bool damagedText = false;
    {
        TBigIniFile ini(path);
        damagedText = ini.DamagedText();
        QStringList names;
        ini.GetStrings(first);
        for (const QString &line : std::as_const(first)) {
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                const QString section = line.mid(1, line.size() - 2);
                ini.ReadSection(section, names);
                for (const QString &key : std::as_const(names)) {
                    ini.ReadFloat(section, key, 0.0);
                    ini.ReadInteger(section, key, 0);
                }
                names.clear();
            }
        }
        ini.WriteString(QStringLiteral("FUZZ"), QStringLiteral("k"), QStringLiteral("v"));
        first.clear();
        ini.GetStrings(first);
    }
    // A file read as damaged text is never written over without the user's yes (no question is
    // installed here): its bytes stay as they were. Any other file loads back what was written.
    if (damagedText) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) ||
            f.readAll() != QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)))
            std::abort();
        return 0;
    }
    TBigIniFile again(path);
    QStringList second;
    again.GetStrings(second);
    if (first != second)
        std::abort();
    return 0;
}
