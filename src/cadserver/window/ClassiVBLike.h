// Small file helpers for the structural sibling's files: its one-line configuration file, its
// data folder as that configuration names it, and its tables of fixed-length records.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kelvast {

// Slots of the configuration line; fields past them are not kept.
inline constexpr int kConfigLineFields = 20;

// The fields of the first line of "config.vxk" in the folder: exactly 20, field 1 first, trimmed,
// missing ones empty. An empty folder, a missing or unreadable file give 20 empty fields: the
// current folder is never looked at.
QStringList ReadConfigLine(const QString &folder);

// The sibling's data folder as its configuration beside the client names it: field 4 of
// "config.vxk" in the client's settings folder, with a trailing '/'; empty when the field is.
class TAmbienteNRP
{
public:
    TAmbienteNRP();
    // The configuration of another folder (tests, and clients that keep it elsewhere).
    explicit TAmbienteNRP(const QString &configFolder);
    const QString &DD() const { return m_dd; }

private:
    QString m_dd;
};

// The library's one environment of the structural program: made when the server library is
// loaded (from the client's configuration as it is then) and freed when it is unloaded; null
// outside that time.
const TAmbienteNRP *LibraryAmbienteNRP();
void CreateLibraryAmbienteNRP();
void FreeLibraryAmbienteNRP();

// A table of fixed-length records numbered from 1, opened for reading only. A file that is missing
// or cannot be opened holds no records.
class TVBFile
{
public:
    TVBFile(const QString &fileName, std::int32_t recordLength);
    TVBFile(const TVBFile &) = delete;
    TVBFile &operator=(const TVBFile &) = delete;

    bool IsOpen() const { return m_file.isOpen(); }
    std::int32_t RecordLength() const { return m_length; }
    // Fills one record length of the buffer: zeros first, then what the file holds of record n
    // (a record past the end stays zeros). Raises EPlotraException "Numero record non valido" for
    // n of 0 or below.
    void ReadRecord(std::int64_t n, void *buffer);
    // Whole records in the file; a partial last record does not count.
    std::int64_t RecordCount() const;

private:
    QFile m_file;
    std::int32_t m_length;
};

} // namespace kelvast
