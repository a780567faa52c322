// The translator object's interface, shared by the translation client and the translator
// module (libnrptranslator.so). Methods keep the order the client knows them by.
#pragma once

#include "platform/core/automation.h"

namespace drawing {

inline constexpr platform::TGuid CLASS_NRPTranslator = platform::TGuid::fromLiteral("{F790CDE9-5C12-41A3-874B-099FB663C7BE}");
// File name of the module that makes the translator, looked for beside the program when the
// class is not registered.
inline constexpr const char *kNRPTranslatorModule = "libnrptranslator.so";

class INRPTranslator : public platform::IUnknown
{
public:
    static constexpr platform::TGuid iid = platform::TGuid::fromLiteral("{4DE73CC0-3821-419F-9FD0-15699EBAE4B0}");

    // Loads the dictionary of a language from a folder; *loaded tells whether it was read.
    // A dictionary that cannot be read leaves none: texts then come back as they are.
    virtual int32_t LoadDictionary(const QString &folder, const QString &language, bool *loaded) = 0;
    // The text in the loaded language (the text itself when the dictionary lacks it).
    virtual int32_t Translate(const QString &text, QString *translated) = 0;
    // Registers a text with a note in the open collection; *value is 1 for a new text, else 0.
    virtual int32_t AddString(const QString &text, const QString &note, int32_t *value) = 0;
    virtual int32_t BeginCollection(const QString &folder) = 0;
    virtual int32_t EndCollection() = 0;
    // Brings the collected texts into the dictionary of a language (see the module for how).
    virtual int32_t ManipulateStrings(const QString &folder, const QString &language) = 0;
    virtual int32_t GetLanguage(QString *language) = 0;
    // Makes a language current, also for later runs.
    virtual int32_t SetLanguage(const QString &language) = 0;
    virtual int32_t AfterReload(int32_t value) = 0;

protected:
    ~INRPTranslator() = default;
};

} // namespace drawing
