// The one in-memory copy of a sections file that the sections list and the section editor share.
#pragma once

#include "foundation/core/BigIni.h"

#include <QString>
#include <memory>

namespace sections {

// Whoever works on a sections file holds this object; everyone holding the same path holds the
// same object, so a save by one is seen by the others and never overwritten by a stale copy.
// The file is read when the first holder opens it (an absent file reads empty) and written back
// by Flush, or when the last holder lets go.
class TSectionsStore
{
public:
    // The store of the file, opened when nobody holds it yet; nullptr for an empty path.
    // Raises EInOutError when an existing file cannot be read.
    static std::shared_ptr<TSectionsStore> Acquire(const QString &path);

    explicit TSectionsStore(const QString &path);
    ~TSectionsStore(); // writes a modified store; a failure goes to the store's failure handler
    TSectionsStore(const TSectionsStore &) = delete;
    TSectionsStore &operator=(const TSectionsStore &) = delete;

    foundation::TBigIniFile &Ini() { return m_ini; }
    const QString &Path() const { return m_path; }

    // Writes the file now when anything changed. Raises EInOutError on failure, every time: the
    // old file stays whole and the store stays modified, so no holder takes an unwritten store
    // for saved. A save stops at its first failure, so the failure is told once.
    void Flush();
    // Drops what is held and reads the file again (a save given up put it back).
    void ReadAgain();
    // Forgets every section and makes the file empty (zero bytes).
    void ResetEmpty();
    // How many lines section `name` holds; 0 when it is missing. A count read from the file
    // that exceeds what the section can hold is bounded by this before anything is allocated.
    int SectionLineCount(const QString &name);
    // How many sections the file holds.
    int SectionCount();

private:
    QString m_path;
    foundation::TBigIniFile m_ini;
};

// The key under which a path's store is shared: the absolute, cleaned path.
QString SectionsStoreKey(const QString &path);

} // namespace sections
