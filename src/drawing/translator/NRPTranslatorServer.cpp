// The translator object, its class factory and the module's entry points.
//
// The object holds the dictionary of one language in memory, the open collection of texts
// registered by a client in collect mode, and reads and writes the current language in
// "NRPTRANSLATOR.INI" in the user's settings folder:
//     [NRPTranslator]
//     Language=ENG
// so that every program on this account starts in the language last chosen. Italian ("ITA") is
// the language the program's texts are written in: it needs no dictionary.
//
// ManipulateStrings is the step between collecting and translating: it adds every text of the
// collection ("RACCOLTA.DIZ") that a language's dictionary still lacks to the end of that
// dictionary, untranslated and with its note, so the translator of the dictionary finds the new
// texts in one place. Existing lines, comments included, are kept as they are. AfterReload
// accepts its argument and has nothing more to do: the dictionary is already in memory.
#include "NRPDictionary.h"

#include "drawing/core/INRPTranslator.h"
#include "platform/core/classregistry.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

using namespace platform;

namespace nrptranslator {

namespace {

// Functions rather than global QStrings: the client may release its translator while the
// program exits, after this module's globals are gone.
QString italianCode()
{
    return QStringLiteral("ITA");
}
QString settingsSection()
{
    return QStringLiteral("[NRPTranslator]");
}
QString languageKey()
{
    return QStringLiteral("Language");
}

QString settingsPath()
{
    return settingsFilePath(QStringLiteral("NRPTRANSLATOR"), QStringLiteral(".INI"));
}

// The stored language; Italian when none is stored or the stored one is unusable.
QString storedLanguage()
{
    const auto lines = readTextLines(settingsPath());
    if (!lines)
        return italianCode();
    bool inSection = false;
    for (const QString &raw : *lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inSection = line.compare(settingsSection(), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(languageKey(), Qt::CaseInsensitive) == 0) {
            const QString code = line.mid(eq + 1).trimmed().toUpper();
            return validLanguageCode(code) ? code : italianCode();
        }
    }
    return italianCode();
}

bool storeLanguage(const QString &code, QString *error)
{
    return writeTextLines(settingsPath(), {settingsSection(), languageKey() + u'=' + code}, error);
}

class TNRPTranslator final : public drawing::INRPTranslator, public TComRefCount
{
public:
    ~TNRPTranslator() override
    {
        // A client that lets go without closing its collection still keeps what it collected.
        if (m_collecting)
            writeCollection(nullptr);
    }

    int32_t QueryInterface(const TGuid &iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IUnknown::iid || iid == drawing::INRPTranslator::iid) {
            *out = static_cast<drawing::INRPTranslator *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return addRefImpl(); }
    uint32_t Release() override { return releaseImpl(); }

    int32_t LoadDictionary(const QString &folder, const QString &language, bool *loaded) override
    {
        return guardedCall([&] {
            if (!loaded)
                return E_POINTER;
            *loaded = false;
            if (!validLanguageCode(language))
                return E_INVALIDARG;
            m_dictionary.clear();
            if (language.compare(italianCode(), Qt::CaseInsensitive) == 0) {
                *loaded = true;
                return S_OK;
            }
            if (folder.isEmpty())
                return S_OK;
            TDictionaryFile file;
            if (!readDictionaryFile(dictionaryPath(folder, language), &file))
                return S_OK;
            for (const TDictionaryEntry &e : std::as_const(file.entries)) {
                if (e.translation.isEmpty())
                    m_dictionary.remove(e.source);
                else
                    m_dictionary.insert(e.source, e.translation);
            }
            *loaded = true;
            return S_OK;
        });
    }

    int32_t Translate(const QString &text, QString *translated) override
    {
        return guardedCall([&] {
            if (!translated)
                return E_POINTER;
            *translated = m_dictionary.value(text, text);
            return S_OK;
        });
    }

    int32_t AddString(const QString &text, const QString &note, int32_t *value) override
    {
        return guardedCall([&] {
            if (value)
                *value = 0;
            if (!m_collecting)
                return E_UNEXPECTED; // no collection is open to put it in
            if (text.isEmpty() || m_collected.contains(text))
                return S_OK;
            m_collected.insert(text);
            m_newEntries.append({text, QString(), note});
            if (value)
                *value = 1;
            return S_OK;
        });
    }

    int32_t BeginCollection(const QString &folder) override
    {
        return guardedCall([&] {
            if (folder.isEmpty())
                return E_INVALIDARG;
            if (m_collecting) {
                const int32_t hr = EndCollection();
                if (failed(hr))
                    return hr;
            }
            m_collectFolder = folder;
            m_collected.clear();
            m_newEntries.clear();
            TDictionaryFile existing;
            if (readDictionaryFile(collectionPath(folder), &existing))
                for (const TDictionaryEntry &e : std::as_const(existing.entries))
                    m_collected.insert(e.source);
            m_collecting = true;
            return S_OK;
        });
    }

    int32_t EndCollection() override
    {
        return guardedCall([&] {
            if (!m_collecting)
                return S_FALSE;
            const bool written = writeCollection(nullptr);
            m_collecting = false;
            m_newEntries.clear();
            m_collected.clear();
            return written ? S_OK : E_ACCESSDENIED;
        });
    }

    int32_t ManipulateStrings(const QString &folder, const QString &language) override
    {
        return guardedCall([&] {
            if (!validLanguageCode(language) || folder.isEmpty())
                return E_INVALIDARG;
            if (language.compare(italianCode(), Qt::CaseInsensitive) == 0)
                return S_OK; // the texts are Italian already
            TDictionaryFile collection;
            if (!readDictionaryFile(collectionPath(folder), &collection))
                return S_OK; // nothing collected yet
            const QString path = dictionaryPath(folder, language);
            TDictionaryFile dictionary;
            if (QFileInfo::exists(path) && !readDictionaryFile(path, &dictionary))
                return E_ACCESSDENIED; // never overwrite a dictionary that could not be read
            QSet<QString> known;
            for (const TDictionaryEntry &e : std::as_const(dictionary.entries))
                known.insert(e.source);
            QStringList lines = dictionary.lines;
            bool added = false;
            for (const TDictionaryEntry &e : std::as_const(collection.entries)) {
                if (known.contains(e.source))
                    continue;
                known.insert(e.source);
                lines.append(dictionaryLine({e.source, QString(), e.note}));
                added = true;
            }
            if (!added)
                return S_OK;
            return writeDictionaryLines(path, lines, nullptr) ? S_OK : E_ACCESSDENIED;
        });
    }

    int32_t GetLanguage(QString *language) override
    {
        return guardedCall([&] {
            if (!language)
                return E_POINTER;
            *language = storedLanguage();
            return S_OK;
        });
    }

    int32_t SetLanguage(const QString &language) override
    {
        return guardedCall([&] {
            if (!validLanguageCode(language))
                return E_INVALIDARG;
            return storeLanguage(language.toUpper(), nullptr) ? S_OK : E_ACCESSDENIED;
        });
    }

    int32_t AfterReload(int32_t) override { return S_OK; }

private:
    // Appends the texts collected in this session to the collection file.
    bool writeCollection(QString *error)
    {
        if (m_newEntries.isEmpty())
            return true;
        const QString path = collectionPath(m_collectFolder);
        TDictionaryFile existing;
        readDictionaryFile(path, &existing);
        QSet<QString> known;
        for (const TDictionaryEntry &e : std::as_const(existing.entries))
            known.insert(e.source);
        QStringList lines = existing.lines;
        for (const TDictionaryEntry &e : std::as_const(m_newEntries))
            if (!known.contains(e.source))
                lines.append(dictionaryLine(e));
        if (!writeDictionaryLines(path, lines, error))
            return false;
        m_newEntries.clear();
        return true;
    }

    QHash<QString, QString> m_dictionary;
    bool m_collecting = false;
    QString m_collectFolder;
    QSet<QString> m_collected;
    QList<TDictionaryEntry> m_newEntries;
};

} // namespace

} // namespace nrptranslator

TVX_MODULE_EXPORT int32_t DllGetClassObject(const TGuid *clsid, const TGuid *iid, void **out)
{
    return moduleClassObject<TClassFactory<nrptranslator::TNRPTranslator>>(clsid, iid, out, drawing::CLASS_NRPTranslator);
}

TVX_MODULE_EXPORT int32_t DllCanUnloadNow()
{
    return moduleCanUnloadNow();
}

TVX_MODULE_EXPORT int32_t DllRegisterServer()
{
    return moduleRegister(drawing::CLASS_NRPTranslator, reinterpret_cast<const void *>(&DllRegisterServer), QStringLiteral("NRP Translator"));
}

TVX_MODULE_EXPORT int32_t DllUnregisterServer()
{
    return moduleUnregister(drawing::CLASS_NRPTranslator);
}
