// The translation client's state and the calls it makes on the translator.
#include "drawing/core/NRPTraduci.h"

#include "platform/core/safefile.h"

#include "platform/core/classregistry.h"
#include "platform/core/errortext.h"
#include "platform/core/folders.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <array>

using platform::OleCheck;
using platform::TComPtr;

namespace drawing {

namespace {

// One set per deliverable: each links its own copy of this library.
struct TClientState {
    TComPtr<INRPTranslator> translator;
    // The code the translator gave at binding or reload, or the one last set through
    // TranslatorSetLanguageCode; empty while unbound.
    QString language;
    // Kept after binding because ReloadTranslatorLanguage works on the same folder again.
    QString folder;
    // Chooses what TranslateText and TranslateStrings do with a text: register it and show it as
    // it is, or replace it.
    bool collect = false;

    // Brings back the unbound state, in which a null translator makes the text routines leave
    // their input alone.
    void clear()
    {
        translator.reset();
        language.clear();
        folder.clear();
        collect = false;
    }
    // Releasing here, when the deliverable unloads, lets the translator close its files.
    ~TClientState() { clear(); }
};

TClientState &client()
{
    // Built at the first call, so a text translated during static initialization already finds a
    // valid, unbound state.
    static TClientState state;
    return state;
}

// For /lavori/casa/a.dis the first choice is /lavori/casa/NRP. The fallback is returned without
// testing that it exists.
QString dictionaryFolderFor(const QString &path)
{
    const QString beside = QFileInfo(path).absolutePath() + QStringLiteral("/NRP");
    if (QFileInfo(beside).isDir())
        return QDir::cleanPath(beside);
    return platform::dataFolder() + QStringLiteral("/NRP");
}

// For calls that make no sense without a translator: it raises where TranslateText would quietly
// give the text back. The pointer is borrowed, and the client keeps ownership.
INRPTranslator *bound(const char *what)
{
    INRPTranslator *t = client().translator.get();
    if (!t)
        throw ETranslator(QStringLiteral("%1: traduttore non disponibile").arg(QString::fromLatin1(what)),
                          platform::E_POINTER);
    return t;
}

} // namespace

TComPtr<INRPTranslator> CoNRPTranslator::Create()
{
    TComPtr<INRPTranslator> t;
    QString error;
    const int32_t hr = platform::createInstance(CLASS_NRPTranslator, t, &error, QString::fromLatin1(kNRPTranslatorModule));
    if (platform::failed(hr))
        throw ETranslator(QStringLiteral("Impossibile creare il traduttore: %1").arg(error), hr);
    return t;
}

bool InitTranslator(const QString &path, bool collect, QString *error)
{
    TClientState &st = client();
    // A second binding starts from nothing, so no language or folder of the earlier one survives a
    // failure below.
    st.clear();
    // Messages made below this layer (why a file could not be written) go through the client
    // too; unbound, it gives them back unchanged.
    platform::setTextTranslator(&TranslateText);
    // Unbinds before reporting: when GetLanguage fails, for instance, the translator has already
    // been stored and must not stay half bound.
    auto fail = [&](const QString &why) {
        st.clear();
        // Also in the log: a caller that only shows its window untranslated still leaves a trace.
        qWarning().noquote() << why;
        if (error)
            *error = why;
        return false;
    };
    st.collect = collect;
    st.folder = dictionaryFolderFor(path);
    try {
        st.translator = CoNRPTranslator::Create();
        QString language;
        OleCheck(st.translator->GetLanguage(&language), QStringLiteral("GetLanguage"));
        st.language = language;
        // Collecting needs no dictionary, since texts are shown as they are; none is loaded in
        // this mode.
        if (collect) {
            OleCheck(st.translator->BeginCollection(st.folder), QStringLiteral("BeginCollection"));
            return true;
        }
        bool loaded = false;
        OleCheck(st.translator->LoadDictionary(st.folder, st.language, &loaded), QStringLiteral("LoadDictionary"));
        // Unlike fail, this leaves the client bound: the language can still be changed or the
        // dictionary reloaded.
        if (!loaded && error)
            *error = QStringLiteral("Dizionario della lingua %1 non caricato da %2").arg(st.language, st.folder);
        return loaded;
    } catch (const ETranslator &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        // A library error's own text speaks to a programmer: the user reads ours, the log its.
        if (platform::isLibraryException(e))
            qWarning("translator: %s", e.what());
        return fail(platform::userMessageOf(e));
    }
}

QString TranslatorAddNote()
{
    // The date is taken at each call, so a collection that runs past midnight carries two
    // different notes.
    return QStringLiteral("ADD.") + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

QString TranslateText(const QString &message)
{
    TClientState &st = client();
    if (!st.translator)
        return message;
    if (st.collect) {
        int32_t ignored = 0;
        OleCheck(st.translator->AddString(message, TranslatorAddNote(), &ignored), QStringLiteral("AddString"));
        return message;
    }
    QString translated;
    OleCheck(st.translator->Translate(message, &translated), QStringLiteral("Translate"));
    return translated;
}

void TranslateStrings(QStringList *list)
{
    TClientState &st = client();
    if (!list || list->isEmpty() || !st.translator)
        return;
    if (st.collect) {
        // The const view keeps the loop from detaching a list that shares its data with another.
        for (const QString &line : std::as_const(*list)) {
            int32_t ignored = 0;
            OleCheck(st.translator->AddString(line, TranslatorAddNote(), &ignored), QStringLiteral("AddString"));
        }
        return;
    }
    for (QString &line : *list) {
        QString translated;
        // A line is replaced only after its call succeeds. If the second of three lines fails, the
        // first stays translated and the other two keep their text.
        OleCheck(st.translator->Translate(line, &translated), QStringLiteral("Translate"));
        line = translated;
    }
}

void DoneTranslator()
{
    TClientState &st = client();
    if (!st.translator)
        return;
    // The translator is let go even when closing the collection fails; the failure is still
    // reported to the caller.
    TComPtr<INRPTranslator> t = std::move(st.translator);
    // Copied before clear() resets it to false, or the collection would never be closed.
    const bool collect = st.collect;
    st.clear();
    if (collect)
        OleCheck(t->EndCollection(), QStringLiteral("EndCollection"));
}

void ReloadTranslatorLanguage()
{
    TClientState &st = client();
    if (st.collect || !st.translator)
        return;
    // Asked again because the translator's current language may differ from the one read at
    // binding.
    QString language;
    OleCheck(st.translator->GetLanguage(&language), QStringLiteral("GetLanguage"));
    st.language = language;
    // Must come before LoadDictionary, so that the dictionary read next holds what this call
    // brought in.
    OleCheck(st.translator->ManipulateStrings(st.folder, st.language), QStringLiteral("ManipulateStrings"));
    bool loaded = false;
    OleCheck(st.translator->LoadDictionary(st.folder, st.language, &loaded), QStringLiteral("LoadDictionary"));
    OleCheck(st.translator->AfterReload(-1), QStringLiteral("AfterReload"));
}

int TranslatorLanguageIndex()
{
    // The position is the menu index, so reordering the codes would select the wrong entry. The
    // comparison is case-sensitive: "FRA" gives 2, "fra" gives 0.
    static const std::array<const char *, 8> codes = {"ITA", "ENG", "FRA", "ESP", "TED", "ALB", "POR", "GRE"};
    const QString &language = client().language;
    for (int i = 0; i < static_cast<int>(codes.size()); ++i)
        if (language == QLatin1String(codes[i]))
            return i;
    // An unbound client, whose code is empty, also ends here and counts as ITA.
    return 0;
}

bool TranslatorBound()
{
    return static_cast<bool>(client().translator);
}

QString TranslatorLanguage()
{
    return client().language;
}

bool TranslatorCollecting()
{
    return client().collect;
}

QString TranslatorDictionaryFolder()
{
    return client().folder;
}

// Does not look at the collect flag: the text goes to the translator in either mode.
void TranslatorRegister(const QString &text, const QString &note)
{
    int32_t ignored = 0;
    OleCheck(bound("AddString")->AddString(text, note, &ignored), QStringLiteral("AddString"));
}

void TranslatorSetLanguageCode(const QString &code)
{
    // Fetched first, so that an unbound client raises before its language is touched.
    INRPTranslator *t = bound("SetLanguage");
    client().language = code;
    OleCheck(t->SetLanguage(code), QStringLiteral("SetLanguage"));
}

} // namespace drawing
