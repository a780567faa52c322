// The program settings file (recent projects, instrument port) and the project's record of
// which editor data is still consistent with the data it was derived from.
#pragma once

#include "foundation/core/BigIni.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace foundation {

// The program settings file: named like the executable with the extension ".INI", kept in the
// user's settings folder.
class Tconfigurazione : public TBigIniFile
{
public:
    Tconfigurazione();
    // Where the file lives.
    static QString SettingsFileName();
};

// Serial instrument settings; the integers are choice indices that the instrument dialog
// interprets. The field names are the keys of section "CONFIGSTRUMENTO".
struct TconfigStrumento {
    bool configurato = false;
    std::int32_t idstrumento = 1;
    std::int32_t idBaudrate = 6;
    std::int32_t idDatabits = 4;
    std::int32_t idstopbits = 0;
    std::int32_t idparity = 0;
    QString deviceporta = QStringLiteral("Com2");
};

// Program-wide state read by LoadSettings when the main window is created and written by
// SaveSettings when it closes: the recent projects (most recent first, kept by the file menu)
// and the instrument settings (kept by the instrument import).
extern QStringList RecentProjects;
extern TconfigStrumento configStrumento;

// Fills RecentProjects and configStrumento from the settings file; a missing file gives an
// empty list and the defaults. An unreadable file raises EInOutError, leaving the defaults.
void LoadSettings();
// Writes RecentProjects and configStrumento to the settings file (configurato always as
// true), then empties RecentProjects. A write failure raises EInOutError; the file keeps its
// old contents and the list is kept.
void SaveSettings();

// The form-consistency file of a project: the project file name with ".XSTFORM". Each section
// ("FormVertici@" + axis, "FormMODCIGLI@" + axis) holds the one flag "CONSISTENTE".
class TstatoForm : public TBigIniFile
{
public:
    explicit TstatoForm(const QString &fileName);

    // False for a section never recorded.
    bool IsConsistent(const QString &section);
    // True for a section never recorded: data never derived counts as consistent.
    bool IsConsistentOrNew(const QString &section);
    void SetConsistent(const QString &section, bool flag);
};

} // namespace foundation
