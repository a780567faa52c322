// The one in-memory copy of a sections file that the sections list and the section editor share.
#include "sections/core/SectionsStore.h"

#include "foundation/core/ETerravox.h"
#include "platform/core/fileset.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace sections {

namespace {

// Main thread only, as every window of the program. Never destroyed: a file set put back while
// the program ends still finds it.
std::map<QString, std::weak_ptr<TSectionsStore>> &registry()
{
    static auto *stores = new std::map<QString, std::weak_ptr<TSectionsStore>>;
    return *stores;
}

} // namespace

QString SectionsStoreKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A save given up put the file back: the store shared by its holders reads it again, so that
// none of them writes the content given up later as saved.
static void readAgainAfterPutBack(const QString &path)
{
    const auto it = registry().find(SectionsStoreKey(path));
    if (it == registry().end())
        return;
    if (const auto held = it->second.lock())
        held->ReadAgain();
}

std::shared_ptr<TSectionsStore> TSectionsStore::Acquire(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    static const bool listening = (platform::addPutBackListener(&readAgainAfterPutBack), true);
    (void)listening;
    const QString key = SectionsStoreKey(path);
    auto &stores = registry();
    auto it = stores.find(key);
    if (it != stores.end()) {
        if (auto held = it->second.lock())
            return held;
    }
    auto store = std::make_shared<TSectionsStore>(path);
    stores[key] = store;
    // Entries of released stores are dropped as new ones come, so the map stays small.
    for (auto i = stores.begin(); i != stores.end();) {
        if (i->second.expired())
            i = stores.erase(i);
        else
            ++i;
    }
    return store;
}

TSectionsStore::TSectionsStore(const QString &path)
    : m_path(path), m_ini(path)
{
}

TSectionsStore::~TSectionsStore() = default; // TBigIniFile writes itself back

void TSectionsStore::Flush()
{
    m_ini.UpdateFile();
}

void TSectionsStore::ReadAgain()
{
    m_ini.DiscardChanges();
    m_ini.SetFileName(m_ini.FileName().isEmpty() ? m_path : m_ini.FileName());
}

void TSectionsStore::ResetEmpty()
{
    m_ini.Clear();
    QString error;
    if (!platform::writeFileAtomic(m_ini.FileName().isEmpty() ? m_path : m_ini.FileName(), QByteArray(), &error))
        throw foundation::EInOutError(error);
    // The emptied store equals the file now; a later write-back would give the same zero bytes.
    m_ini.UpdateFile();
}

int TSectionsStore::SectionLineCount(const QString &name)
{
    const QStringList *lines = nullptr;
    m_ini.FindKey(name, QString(), lines, false);
    return lines ? static_cast<int>(lines->size()) : 0;
}

int TSectionsStore::SectionCount()
{
    return m_ini.SectionCount();
}

} // namespace sections
