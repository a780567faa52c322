/*
 * Reads the configuration line and the record tables of the sibling program. The fourth
 * configuration field becomes a data folder path, and one shared TAmbienteNRP keeps it from
 * CreateLibraryAmbienteNRP until FreeLibraryAmbienteNRP. TVBFile stands apart and reads numbered
 * records by position. Missing files give empty results, while a record number below 1 throws.
 */
#include "cadserver/window/ClassiVBLike.h"

#include "drawing/core/Cadtypes.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/SiblingPrograms.h"
#include "platform/core/folders.h"

#include <cstring>
#include <memory>

namespace kelvast {

QStringList ReadConfigLine(const QString &folder)
{
    QStringList fields;
    if (!folder.isEmpty()) {
        QString wanted = folder;
        if (!wanted.endsWith(u'/'))
            wanted += u'/';
        wanted += QString::fromLatin1(foundation::kSiblingConfigFile);
        if (!platform::findFileCaseless(wanted).isEmpty()) {
            try {
                fields = foundation::ReadSiblingConfig(folder);
            } catch (const foundation::ETerravox &) {
                // Fields are dropped when the reader throws, so a failed read looks like a missing
                // file.
                fields.clear();
            }
        }
    }
    // Pads or cuts to 20, so callers may index the slots directly.
    fields.resize(kConfigLineFields);
    return fields;
}

TAmbienteNRP::TAmbienteNRP()
    : TAmbienteNRP(platform::userSettingsFolder())
{
}

TAmbienteNRP::TAmbienteNRP(const QString &configFolder)
{
    // Index 3 is field 4, as the list counts from 0.
    const QString field = ReadConfigLine(configFolder).value(3);
    if (field.isEmpty())
        return;
    m_dd = platform::mapLegacyPath(field);
    if (!m_dd.endsWith(u'/'))
        m_dd += u'/';
}

namespace {

std::unique_ptr<TAmbienteNRP> &libraryAmbiente()
{
    static std::unique_ptr<TAmbienteNRP> ambiente;
    return ambiente;
}

} // namespace

const TAmbienteNRP *LibraryAmbienteNRP()
{
    return libraryAmbiente().get();
}

void CreateLibraryAmbienteNRP()
{
    // A second call frees the earlier object, so pointers handed out before it must not be kept.
    libraryAmbiente() = std::make_unique<TAmbienteNRP>();
}

void FreeLibraryAmbienteNRP()
{
    libraryAmbiente().reset();
}

// A length below 1 becomes 1, which keeps the division in RecordCount defined.
TVBFile::TVBFile(const QString &fileName, std::int32_t recordLength)
    : m_length(recordLength > 0 ? recordLength : 1)
{
    if (fileName.isEmpty())
        return;
    const QString found = platform::findFileCaseless(fileName);
    if (found.isEmpty())
        return;
    m_file.setFileName(found);
    if (!m_file.open(QIODevice::ReadOnly))
        m_file.setFileName(QString());
}

void TVBFile::ReadRecord(std::int64_t n, void *buffer)
{
    // Clearing comes before the checks, so the buffer is zeroed even when the call throws.
    std::memset(buffer, 0, static_cast<size_t>(m_length));
    if (n <= 0)
        throw drawing::EPlotraException(QStringLiteral("Numero record non valido"));
    if (!m_file.isOpen())
        return;
    // With 128-byte records, record 3 starts at byte 256.
    if (!m_file.seek((n - 1) * static_cast<std::int64_t>(m_length)))
        return;
    m_file.read(static_cast<char *>(buffer), m_length);
}

std::int64_t TVBFile::RecordCount() const
{
    if (!m_file.isOpen())
        return 0;
    return m_file.size() / static_cast<std::int64_t>(m_length);
}

} // namespace kelvast
