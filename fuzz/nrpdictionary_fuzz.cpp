// The translator's dictionary reader on arbitrary bytes: no crash, and every entry it reads
// comes back the same when written and read again.
#include "NRPDictionary.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace nrptranslator;
    TDictionaryFile file;
    parseDictionary(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), &file);
    for (const TDictionaryEntry &e : std::as_const(file.entries)) {
        TDictionaryFile again;
        parseDictionary(dictionaryLine(e).toUtf8(), &again);
        if (again.entries.size() != 1 || again.entries[0].source != e.source || again.entries[0].translation != e.translation
            || again.entries[0].note != e.note)
            std::abort();
    }
    return 0;
}
