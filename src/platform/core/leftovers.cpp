// The reports of the tidy of folders, kept until the shell takes them.
#include "platform/core/leftovers_p.h"
#include "platform/core/safefile.h"

#include <atomic>
#include <mutex>
#include <set>

namespace platform {

namespace {

// Guards g_reports and g_reportedKeys together; g_readOnlyForTests is atomic and needs no lock.
std::mutex g_reportsMutex;
std::vector<LeftoverReport> g_reports;
// Outlives the reports: taking them empties g_reports but not this set, so a later tidy that meets
// the same leftover adds nothing.
std::set<QByteArray> g_reportedKeys;
std::atomic<bool> g_readOnlyForTests{false};

QString fileList(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

QString describeOne(const LeftoverReport &r)
{
    if (r.kind == LeftoverReport::Kind::RolledBack)
        return translatedText(QStringLiteral("Un'operazione non conclusa è stata annullata: %1 (cartella %2).")).arg(fileList(r.files), r.folder);
    const QString action = r.action.isEmpty()
                               ? translatedText(QStringLiteral("Un'operazione non conclusa"))
                               : translatedText(QStringLiteral("L'operazione non conclusa \"%1\"")).arg(r.action);
    // Both values go into one arg call, which fills the places in a single pass: a "%2" inside an
    // action's name stays as text.
    QString text = r.kind == LeftoverReport::Kind::NotApplied
                       ? translatedText(QStringLiteral("%1 non può essere annullata: la cartella %2 non permette modifiche. Non è stato modificato nulla."))
                             .arg(action, r.folder)
                       : translatedText(QStringLiteral("%1 non è stata annullata: nella cartella %2 non si può accertare che i file siano "
                                                       "quelli scritti o conservati dall'operazione. Non è stato modificato nulla."))
                             .arg(action, r.folder);
    if (!r.files.isEmpty())
        text += u' ' + translatedText(QStringLiteral("File interessati: %1.")).arg(fileList(r.files));
    if (!r.copies.isEmpty())
        text += u' ' + translatedText(QStringLiteral("Le copie precedenti restano nella cartella %1: %2.")).arg(r.folder, fileList(r.copies));
    else
        text += u' ' + translatedText(QStringLiteral("Non resta alcuna copia precedente."));
    return text;
}

} // namespace

void addLeftoverReport(const LeftoverReport &report, const QByteArray &key)
{
    const std::lock_guard lock(g_reportsMutex);
    // The key is a path plus an outcome tag, so one journal partly put back gives two reports,
    // "#rolled back" and "#not applied", while a repeat of either is dropped.
    if (!g_reportedKeys.insert(key).second)
        return;
    g_reports.push_back(report);
}

std::vector<LeftoverReport> takeLeftoverReports()
{
    const std::lock_guard lock(g_reportsMutex);
    std::vector<LeftoverReport> out;
    out.swap(g_reports);
    return out;
}

QString describeLeftoverReports(const std::vector<LeftoverReport> &reports)
{
    QStringList parts;
    for (const LeftoverReport &r : reports)
        parts << describeOne(r);
    return parts.join(QStringLiteral("\n\n"));
}

void treatFoldersAsReadOnlyForTests(bool on)
{
    // tidyFolder reads the flag once, near its start: a change does not reach a tidy already past
    // that point.
    g_readOnlyForTests = on;
}

void forgetLeftoversForTests()
{
    {
        // This lock must end before forgetSetAsideNames takes g_liveMutex: tidyFolder holds
        // g_liveMutex when it calls addLeftoverReport, which takes this one, so nesting them here
        // in the opposite order could deadlock.
        const std::lock_guard lock(g_reportsMutex);
        g_reports.clear();
        g_reportedKeys.clear();
    }
    forgetSetAsideNames();
}

bool foldersReadOnlyForTests()
{
    return g_readOnlyForTests.load();
}

} // namespace platform
