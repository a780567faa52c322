// Scanners and cameras through the platform's SANE library, loaded at run time: a small state
// machine (manager open, source open, source enabled) around the library's calls, every failure
// raised as ETwainError with the call's name and the reason in the words the window shows.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace kelvast {

class ETwainError : public std::runtime_error
{
public:
    explicit ETwainError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

namespace scanners {

// The text of a condition code ("Unknown Condition %.04x" for codes not in the table).
QString TwainConditionText(int condition);
// The condition a status of the library stands for.
int ConditionOfSaneStatus(int status);

// The library file loaded by LoadTwainLibrary (tests point it elsewhere).
void SetLibraryName(const QString &name);
bool LoadTwainLibrary();
void UnloadTwainLibrary();

void OpenSourceManager();
void CloseSourceManager();
// Shows the sources to the chooser, the current choice (or the first source) preselected; the
// chooser answers the index taken or -1 for cancel, which keeps the previous choice.
using TSourceChooser = std::function<int(const QStringList &sources, int current)>;
void SelectSource(const TSourceChooser &choose);
void OpenSource();
void CloseSource();
void EnableSource();
void DisableSource();
// Opens the source, starts it and reads its frames (grey, colour or one pass per colour) into
// graphic as a 24-bit picture; then the source is disabled and closed. False when the user or
// the device cancelled (graphic unchanged).
bool StartAcquire(QImage &graphic);

bool ManagerOpen();
bool SourceOpen();
bool SourceEnabled();
QString SourceName();

} // namespace scanners
} // namespace kelvast
