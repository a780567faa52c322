// Where the program's files live, and how paths read from old project files are mapped.
#pragma once

#include <QString>

namespace platform {

// Full path of the running executable ("" when it cannot be told).
QString executablePath();

// Folder of the running executable, without a trailing '/'.
QString executableFolder();

// Read-only data the program ships (dictionaries, prototype drawings, demo project): the
// TERRAVOX_DATA_DIR environment variable, else <exe>/../share/terravox when it exists, else the
// source tree's data/ folder the build was configured from.
QString dataFolder();

// The user's settings folder (created on first use). TERRAVOX_CONFIG_DIR overrides it, which
// is how tests keep their settings away from the user's.
QString userSettingsFolder();

// Path of a settings file named like the executable with the given extension (".INI"), in the
// user's settings folder: the files the original program kept beside its executable.
QString settingsFilePath(const QString &baseName, const QString &extension);

// Maps a path written by the Windows program: '\' becomes '/'. A path that starts with a drive
// letter ("C:") is kept as it is (and so is not found) unless the rest of it exists.
QString mapLegacyPath(const QString &path);

// Looks a file up exact-case first, then without regard to case in its folder. Returns the
// path that exists, or "" when there is none.
QString findFileCaseless(const QString &path);

// The name a program file is read or written under, as on a Windows file system: the file that
// exists under this name whatever its case (exact case first), else the name as given. A save
// through it writes into "PLAN.DIS" when asked for "plan.dis", never a second file beside it.
QString resolveFileName(const QString &path);

// Replaces the extension of a file name (the part from the last '.' of the file name on); an
// extension of "" removes it. The extension is given with its dot.
QString changeFileExt(const QString &path, const QString &extension);

// The extension of a file name with its dot, in upper case, so that a file's kind is told apart
// whatever case its name was written in; "" when the name has none.
QString upperFileExt(const QString &path);

} // namespace platform
