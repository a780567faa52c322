// Small services of the CAD server library: where it and its host live, its version strings,
// memory figures, outside programs (the DWG/DXF converter, the raster vectorizer) and its
// settings file.
#pragma once

#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace drawing {

// The server's string array and its build of the splitting helper.
using CadArrayDinamicoStringhe = QStringList;
int SplitString(const QString &text, const QString &separator, CadArrayDinamicoStringhe &items);

// 100 - trunc(100 * available / total) of memory and swap together.
int32_t MemoryLoadPercent();
// Bytes of physical memory.
uint64_t TotalPhysicalMemory();

// The loaded server module ("libkelvast.so") and its folder (no trailing '/'); both empty when
// this code does not run inside a module of that name.
QString ServerLibraryPath();
QString ServerLibraryFolder();

// The version block, compiled in: 1 CompanyName, 2 FileDescription, 3 FileVersion,
// 4 InternalName, 5 LegalCopyright, 6 LegalTradeMarks, 7 OriginalFilename, 8 ProductName,
// 9 ProductVersion, 10 Comments. Any other index gives "".
QString VersionInfoString(int index);

// Starts the program with its arguments (a list: no length limit, no quoting rules) and waits
// without time limit for it to end; its exit code, or 0 when it cannot be started. There are no
// console windows here: the show mode is accepted for the callers' sake and has no effect.
int32_t RunAndWait(const QString &program, const QStringList &arguments, int showMode);
// The same for a command line: blanks separate the program and its arguments, double quotes
// hold blanks in (a quote is written as three quotes).
int32_t RunAndWait(const QString &commandLine, int showMode);

// The outside DWG/DXF converter, a program named in the server's settings file (section
// "PROGRAMMI_ESTERNI", key "ConvertitoreDWG"). It is run as: converter file -acad12 -dxf|-dwg, and must leave the converted
// file beside the given one. True only when the converter ran and the converted file is new;
// otherwise false with the reason, translated, in *error (no converter configured, a converter
// that cannot be started, no file written).
bool ConvertDwgToDxf(const QString &fileName, QString *error = nullptr);
bool ConvertDxfToDwg(const QString &fileName, QString *error = nullptr);
QString DwgConverterPath();

// The folder of the main program, with its trailing '/': the folder of the running executable.
QString MainProgramFolder();
// The raster vectorizer: the settings file's "PROGRAMMI_ESTERNI" / "Vettorizzatore", else
// "Feranto.EXE" in the main program folder. Runs it on the file and waits; false when it could
// not be started (not installed).
bool LaunchFeranto(const QString &fileName);
QString FerantoPath();

// The structural program's data folder, where the structural exchange files are written and
// read: the settings file's "PROGRAMMI_ESTERNI" / "CartellaDatiStrutturale" (empty when not
// named). Writing an empty text removes the key.
QString StructuralDataFolderSetting();
void SetStructuralDataFolderSetting(const QString &folder);
// Where a user names that folder, for messages that ask for it (translated).
QString StructuralDataFolderWhere();

// The file the engine copies a selection to and pastes it from.
QString ClipboardTempFileName();

// The server's settings file: "Kelvast.ini" in the user's settings folder.
QString CadSettingsFileName();

// The server's settings file as a sectioned text file.
class Tconfigurazione : public foundation::TBigIniFile
{
public:
    Tconfigurazione();
};

} // namespace drawing
