// A translator object that records the calls the client makes, offered to the process under the
// translator's class identifier so that InitTranslator binds it instead of the module.
#pragma once

#include "drawing/core/INRPTranslator.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/core/classregistry.h"

#include <QStringList>

namespace testsupport {

// Each interface method appends its entry to calls before status() picks the answer, so a call
// made to fail is still recorded and the order of entries is the order of the calls.
class TFakeTranslator final : public drawing::INRPTranslator, public platform::TComRefCount
{
public:
    QStringList calls;       // "Translate(text)", "AddString(text|note)", ...
    QString language = QStringLiteral("ENG");
    bool loads = true;       // LoadDictionary's flag
    // Compared with the bare method name, such as "Translate"; while it is empty nothing fails,
    // since no method passes an empty name to status().
    QString failing;         // name of the method that answers E_FAIL
    QString failingText;     // ... only for this text ("" = always)

    int32_t QueryInterface(const platform::TGuid &iid, void **out) override
    {
        if (!out)
            return platform::E_POINTER;
        // Both identifiers get the same interface pointer. The cast matters because the class has
        // two bases and the caller reads the void pointer back as the interface; the reference
        // added here is the caller's to release.
        if (iid == platform::IUnknown::iid || iid == drawing::INRPTranslator::iid) {
            *out = static_cast<drawing::INRPTranslator *>(this);
            AddRef();
            return platform::S_OK;
        }
        *out = nullptr;
        return platform::E_NOINTERFACE;
    }
    uint32_t AddRef() override { return addRefImpl(); }
    uint32_t Release() override { return releaseImpl(); }

    int32_t LoadDictionary(const QString &folder, const QString &lang, bool *loaded) override
    {
        // The flag is written whatever the status, so a test can combine a failed status with
        // loads true, or S_OK with loads false.
        calls << QStringLiteral("LoadDictionary(%1|%2)").arg(folder, lang);
        *loaded = loads;
        return status(QStringLiteral("LoadDictionary"));
    }
    // Marks the text so that a double translation shows: "EN:EN:text". An empty text stays
    // empty, as with a real dictionary.
    int32_t Translate(const QString &text, QString *translated) override
    {
        calls << QStringLiteral("Translate(%1)").arg(text);
        // The text goes along so that failingText can single out one string; on failure the output
        // is left untouched.
        const int32_t hr = status(QStringLiteral("Translate"), text);
        if (platform::succeeded(hr))
            *translated = text.isEmpty() ? QString() : QStringLiteral("EN:") + text;
        return hr;
    }
    int32_t AddString(const QString &text, const QString &note, int32_t *value) override
    {
        // The two-argument arg() substitutes both values in one pass, so a "%2" inside the text is
        // recorded as it stands.
        calls << QStringLiteral("AddString(%1|%2)").arg(text, note);
        *value = 1;
        return status(QStringLiteral("AddString"), text);
    }
    int32_t BeginCollection(const QString &folder) override
    {
        calls << QStringLiteral("BeginCollection(%1)").arg(folder);
        return status(QStringLiteral("BeginCollection"));
    }
    int32_t EndCollection() override
    {
        calls << QStringLiteral("EndCollection()");
        return status(QStringLiteral("EndCollection"));
    }
    int32_t ManipulateStrings(const QString &folder, const QString &lang) override
    {
        calls << QStringLiteral("ManipulateStrings(%1|%2)").arg(folder, lang);
        return status(QStringLiteral("ManipulateStrings"));
    }
    int32_t GetLanguage(QString *lang) override
    {
        calls << QStringLiteral("GetLanguage()");
        *lang = language;
        return status(QStringLiteral("GetLanguage"));
    }
    int32_t SetLanguage(const QString &lang) override
    {
        calls << QStringLiteral("SetLanguage(%1)").arg(lang);
        const int32_t hr = status(QStringLiteral("SetLanguage"));
        // A refused change keeps the old value, which GetLanguage then still reports.
        if (platform::succeeded(hr))
            language = lang;
        return hr;
    }
    int32_t AfterReload(int32_t value) override
    {
        calls << QStringLiteral("AfterReload(%1)").arg(value);
        return status(QStringLiteral("AfterReload"));
    }

private:
    // With failing "Translate" and failingText "Uno", Translate("Uno") gives E_FAIL and
    // Translate("Due") S_OK. Methods that pass no text compare as empty, so a non-empty
    // failingText keeps them from failing.
    int32_t status(const QString &method, const QString &text = QString()) const
    {
        if (method == failing && (failingText.isEmpty() || failingText == text))
            return platform::E_FAIL;
        return platform::S_OK;
    }
};

// Hands out the one fake object (or refuses, to see a creation failure).
class TFakeTranslatorFactory final : public platform::IClassFactory, public platform::TComRefCount
{
public:
    explicit TFakeTranslatorFactory(TFakeTranslator *object) : m_object(object) {}
    int32_t refuseWith = platform::S_OK; // a failed status makes CreateInstance answer it

    int32_t QueryInterface(const platform::TGuid &iid, void **out) override
    {
        if (iid == platform::IUnknown::iid || iid == platform::IClassFactory::iid) {
            *out = static_cast<platform::IClassFactory *>(this);
            AddRef();
            return platform::S_OK;
        }
        *out = nullptr;
        return platform::E_NOINTERFACE;
    }
    uint32_t AddRef() override { return addRefImpl(); }
    uint32_t Release() override { return releaseImpl(); }
    // The output is cleared first, so a refusal leaves null there. Every successful call returns
    // the same object, so calls and language carry over from one creation to the next;
    // QueryInterface takes the reference for the caller.
    int32_t CreateInstance(platform::IUnknown *, const platform::TGuid &iid, void **out) override
    {
        *out = nullptr;
        if (platform::failed(refuseWith))
            return refuseWith;
        return m_object->QueryInterface(iid, out);
    }
    int32_t LockServer(bool) override { return platform::S_OK; }

private:
    // Borrowed without a reference: whoever creates the factory must keep the fake alive as long
    // as CreateInstance can be called.
    TFakeTranslator *m_object;
};

// Offers a fresh fake for the lifetime of the scope; unbinds the client at both ends.
class TFakeTranslatorScope
{
public:
    // Any earlier binding is dropped before the new factory is registered; the cookie is kept for
    // the destructor to revoke exactly this registration.
    TFakeTranslatorScope()
    {
        unbind();
        fake = platform::TComPtr<TFakeTranslator>::attach(new TFakeTranslator());
        factory = platform::TComPtr<TFakeTranslatorFactory>::attach(new TFakeTranslatorFactory(fake.get()));
        platform::registerClassObject(drawing::CLASS_NRPTranslator, factory.get(), &m_cookie);
    }
    ~TFakeTranslatorScope()
    {
        // Runs while the members still exist, so the client lets go of the translator before the
        // scope gives up its own references.
        unbind();
        platform::revokeClassObject(m_cookie);
    }
    // Declared before factory, so it is destroyed after it and the factory's plain pointer stays
    // valid until the scope has released the factory.
    platform::TComPtr<TFakeTranslator> fake;
    platform::TComPtr<TFakeTranslatorFactory> factory;

    static void unbind()
    {
        // Also called from the destructor, where an escaping exception would end the test process.
        try {
            drawing::DoneTranslator();
        } catch (...) {
        }
    }

private:
    uint32_t m_cookie = 0;
};

} // namespace testsupport
