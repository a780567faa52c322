// The translator module itself, created by class identifier as the program creates it.
#include "drawing/core/INRPTranslator.h"
#include "drawing/core/NRPTraduci.h"

#include "platform/core/classregistry.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drawing;
using namespace platform;

namespace {

// Exercises the translator module in two ways: directly through INRPTranslator objects, and
// through the client functions such as InitTranslator, TranslateText and DoneTranslator. The
// fixture registers the module afresh and supplies an empty NRP folder, into which tests write
// dictionaries as raw bytes before loading them. Results are judged by what Translate returns or
// by reading the written files back. The class registry and the settings file are shared between
// tests, so both are deleted before and after each one. The language passes from one object to the
// next through the settings file, so it is stored before InitTranslator is called.
QString modulePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libnrptranslator.so");
}

// SetLanguage writes its choice here, and KeepsTheLanguageBetweenRuns both reads this file and
// plants a bad value in it.
QString settingsFile()
{
    return settingsFilePath(QStringLiteral("NRPTRANSLATOR"), QStringLiteral(".INI"));
}

class TranslatorModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so a module that
        // is not there is reported once, with its path.
        ASSERT_TRUE(QFileInfo(modulePath()).isFile()) << modulePath().toStdString();
        QFile::remove(classRegistryPath());
        QFile::remove(settingsFile());
        // Has to follow the removal of the old registry, which would otherwise delete this entry
        // too.
        ASSERT_EQ(registerClass(CLASS_NRPTranslator, modulePath(), QStringLiteral("test")), S_OK);
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("NRP")));
        folder = dir.filePath(QStringLiteral("NRP"));
    }
    void TearDown() override
    {
        // Runs even for tests that never started the client or have already ended it. An exception
        // is swallowed so that the two shared files are still removed.
        try {
            DoneTranslator();
        } catch (...) {
        }
        QFile::remove(classRegistryPath());
        QFile::remove(settingsFile());
    }
    // Each call makes a separate object. In a chain such as create()->SetLanguage(...) the object
    // is released at the end of the statement, so only what reached the disk can be seen by the
    // next one. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    TComPtr<INRPTranslator> create()
    {
        TComPtr<INRPTranslator> t;
        QString error;
        EXPECT_EQ(createInstance(CLASS_NRPTranslator, t, &error), S_OK) << error.toStdString();
        return t;
    }
    // The bytes go to disk as given, so a test decides the encoding, the byte-order mark and the
    // line ends.
    void writeDictionary(const QString &name, const QByteArray &bytes)
    {
        testsupport::writeBytes(folder + u'/' + name, bytes);
    }
    // The start value tells a call that returned S_OK without writing its result from one that
    // wrote an empty string.
    QString translate(INRPTranslator *t, const QString &text)
    {
        QString out = QStringLiteral("<not set>");
        EXPECT_EQ(t->Translate(text, &out), S_OK);
        return out;
    }

    QTemporaryDir dir;
    QString folder;
};

} // namespace

TEST_F(TranslatorModule, ClientTranslatesThroughTheRegisteredModule)
{
    writeDictionary(QStringLiteral("ENG.DIZ"), "; test\r\nAttenzione manca Plotra o non e installato correttamente, \t"
                                               "Warning: Plotra is missing, \r\n");
    // Stored by an object that is gone before the client starts; the client finds the language in
    // the settings.
    ASSERT_EQ(create()->SetLanguage(QStringLiteral("ENG")), S_OK);

    QString error;
    // No file named terravox is created: only the folder part of the path matters, since NRP is
    // looked for beside it.
    ASSERT_TRUE(InitTranslator(dir.filePath(QStringLiteral("terravox")), false, &error)) << error.toStdString();
    EXPECT_EQ(TranslatorLanguageIndex(), 1);
    EXPECT_EQ(TranslateText(QStringLiteral("Attenzione manca Plotra o non e installato correttamente, ")),
              QStringLiteral("Warning: Plotra is missing, "));
    // The trailing blank belongs to the text: without it the text is another one.
    EXPECT_EQ(TranslateText(QStringLiteral("Attenzione manca Plotra o non e installato correttamente,")),
              QStringLiteral("Attenzione manca Plotra o non e installato correttamente,"));
    // The list is changed in place, and an entry the dictionary does not know ("altro") stays as
    // it was.
    QStringList lines{QStringLiteral("Attenzione manca Plotra o non e installato correttamente, "), QStringLiteral("altro")};
    TranslateStrings(&lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Warning: Plotra is missing, "), QStringLiteral("altro")}));
}

TEST_F(TranslatorModule, ShippedEnglishDictionaryLoads)
{
    QTemporaryDir bare; // no NRP folder beside this "program": the shipped one is used
    ASSERT_EQ(create()->SetLanguage(QStringLiteral("ENG")), S_OK);
    ASSERT_TRUE(InitTranslator(bare.filePath(QStringLiteral("terravox")), false));
    EXPECT_EQ(TranslateText(QStringLiteral("il programma verra terminato !!!!! ")),
              QStringLiteral("the program will be closed !!!!! "));
}

TEST_F(TranslatorModule, IsFoundBesideTheProgramWithoutRegistration)
{
    // SetUp has registered the module, so the registry must go first, or Create could succeed
    // through it.
    QFile::remove(classRegistryPath());
    EXPECT_TRUE(static_cast<bool>(CoNRPTranslator::Create()));
}

TEST_F(TranslatorModule, ModuleRegistersItselfAndRefusesOtherClasses)
{
    QFile::remove(classRegistryPath());
    QString error;
    // Here the module records its own class, whereas SetUp names the class and path from outside.
    ASSERT_EQ(registerServer(modulePath(), &error), S_OK) << error.toStdString();
    EXPECT_EQ(registeredModule(CLASS_NRPTranslator), QFileInfo(modulePath()).canonicalFilePath());

    // A class nobody makes: every module beside the program is asked, none makes it.
    constexpr TGuid other = TGuid::fromLiteral("{A0000000-0000-0000-0000-00000000000A}");
    // The entry names a module that exists but does not make this class, so the request must end
    // in a refusal with the pointer left null.
    ASSERT_EQ(registerClass(other, modulePath(), QString()), S_OK);
    TComPtr<INRPTranslator> t;
    EXPECT_EQ(createInstance(other, t, &error), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(t);
    ASSERT_EQ(unregisterServer(modulePath(), &error), S_OK);
    EXPECT_EQ(registeredModule(CLASS_NRPTranslator), QString());
}

TEST_F(TranslatorModule, ReadsTheDictionaryFormat)
{
    // A real tab separates text, translation and note, while a backslash followed by t, n, a
    // backslash or a semicolon stands for the character itself. The sample mixes both kinds of
    // line end and leaves the last line without one. The literal is split after \xA8 because the c
    // of "co" is a hex digit and would be taken into the escape.
    QByteArray text = "\xEF\xBB\xBF"                        // byte-order mark
                      "; comment\tnot an entry\r\n"
                      "\r\n"
                      "Riga\\tcon\\ttab\\ne a capo\tLine\\twith\\ttabs\\nand break\r\n"
                      "Barra \\\\ inversa\tBack \\\\ slash\tnota\r\n"
                      "\\;punto e virgola\tsemicolon\n"
                      "  spazi  \t  blanks  \n"
                      "riga senza tabulazione\n"
                      "\tsenza testo\n"
                      "Doppio\tfirst\n"
                      "Doppio\tsecond\n"
                      "Da tradurre\t\tADD.01/01/26\n"
                      "Gr\xC3\xA8" "co\t\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
    writeDictionary(QStringLiteral("eng.diz"), text); // lower case on disk: still found
    auto t = create();
    bool loaded = false;
    ASSERT_EQ(t->LoadDictionary(folder, QStringLiteral("ENG"), &loaded), S_OK);
    EXPECT_TRUE(loaded);
    // The expected values fix the rules: blanks count, so "spazi" does not match "  spazi  "; of
    // two equal texts the later wins, so "Doppio" gives "second"; an empty translation leaves "Da
    // tradurre" as it is. The empty text stays empty although one line has an empty source.
    const struct {
        QString source;
        QString expected;
    } cases[] = {
        {QStringLiteral("Riga\tcon\ttab\ne a capo"), QStringLiteral("Line\twith\ttabs\nand break")},
        {QStringLiteral("Barra \\ inversa"), QStringLiteral("Back \\ slash")},
        {QStringLiteral(";punto e virgola"), QStringLiteral("semicolon")},
        {QStringLiteral("  spazi  "), QStringLiteral("  blanks  ")},
        {QStringLiteral("spazi"), QStringLiteral("spazi")},
        {QStringLiteral("riga senza tabulazione"), QStringLiteral("riga senza tabulazione")},
        {QStringLiteral("Doppio"), QStringLiteral("second")},
        {QStringLiteral("Da tradurre"), QStringLiteral("Da tradurre")},
        {QStringLiteral("Gr\u00E8co"), QStringLiteral("\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC")},
        {QStringLiteral("; comment"), QStringLiteral("; comment")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translate(t.get(), c.source), c.expected) << c.source.toStdString();
}

TEST_F(TranslatorModule, ReadsAWindows1252DictionaryToo)
{
    // E9 followed by a blank is not valid UTF-8, so the file has to be read in the older encoding.
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells
    // those two apart.
    writeDictionary(QStringLiteral("FRA.DIZ"), "Perch\xE9 \x80\tPourquoi \x80\r\n");
    auto t = create();
    bool loaded = false;
    ASSERT_EQ(t->LoadDictionary(folder, QStringLiteral("FRA"), &loaded), S_OK);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(translate(t.get(), QStringLiteral("Perch\u00E9 \u20AC")), QStringLiteral("Pourquoi \u20AC"));
}

TEST_F(TranslatorModule, MissingOrBadDictionariesLeaveTextsUnchanged)
{
    writeDictionary(QStringLiteral("ENG.DIZ"), "Uno\tOne\n");
    // The length is passed because the data starts with a zero byte, where a plain C string would
    // end.
    writeDictionary(QStringLiteral("ESP.DIZ"), QByteArray("\x00\x01\xFF\xFE\tx\x00\n\n\t\t\t\\", 12));
    auto t = create();
    bool loaded = false;
    ASSERT_EQ(t->LoadDictionary(folder, QStringLiteral("ENG"), &loaded), S_OK);
    // Shows that the entry was really active; otherwise the unchanged "Uno" below would prove
    // nothing.
    ASSERT_EQ(translate(t.get(), QStringLiteral("Uno")), QStringLiteral("One"));

    // A language without a file: not loaded, and the previous dictionary is gone.
    ASSERT_EQ(t->LoadDictionary(folder, QStringLiteral("TED"), &loaded), S_OK);
    // A missing file is not an error: the call returns S_OK and only the flag tells.
    EXPECT_FALSE(loaded);
    EXPECT_EQ(translate(t.get(), QStringLiteral("Uno")), QStringLiteral("Uno"));

    // Binary junk loads without harm.
    ASSERT_EQ(t->LoadDictionary(folder, QStringLiteral("ESP"), &loaded), S_OK);
    EXPECT_EQ(translate(t.get(), QStringLiteral("Uno")), QStringLiteral("Uno"));

    // Italian needs no file; a folder that does not exist loads nothing.
    ASSERT_EQ(t->LoadDictionary(QStringLiteral("/nowhere"), QStringLiteral("ITA"), &loaded), S_OK);
    EXPECT_TRUE(loaded);
    ASSERT_EQ(t->LoadDictionary(QStringLiteral("/nowhere"), QStringLiteral("ENG"), &loaded), S_OK);
    // The same missing folder gave true for ITA, so that answer came from the code and not from
    // the folder.
    EXPECT_FALSE(loaded);

    // A code is a file name: anything that could leave the folder is refused.
    for (const char *bad : {"", "../ENG", "EN G", "ENG/", "TOOLONGCODE"})
        EXPECT_EQ(t->LoadDictionary(folder, QString::fromLatin1(bad), &loaded), E_INVALIDARG) << bad;
    EXPECT_EQ(t->LoadDictionary(folder, QStringLiteral("ENG"), nullptr), E_POINTER);
    EXPECT_EQ(t->Translate(QStringLiteral("x"), nullptr), E_POINTER);
}

TEST_F(TranslatorModule, KeepsTheLanguageBetweenRuns)
{
    // With no settings file the language is Italian.
    EXPECT_EQ([&] { QString l; create()->GetLanguage(&l); return l; }(), QStringLiteral("ITA"));
    ASSERT_EQ(create()->SetLanguage(QStringLiteral("fra")), S_OK);
    QString l;
    ASSERT_EQ(create()->GetLanguage(&l), S_OK); // a new object, as at the next start
    EXPECT_EQ(l, QStringLiteral("FRA"));
    // Reads the file itself, to show that the upper-case form is what was stored.
    EXPECT_TRUE(QString::fromLatin1(testsupport::readBytes(settingsFile())).contains(QStringLiteral("Language=FRA")));

    // A refused code leaves the stored one in place, as the next read shows.
    EXPECT_EQ(create()->SetLanguage(QStringLiteral("../x")), E_INVALIDARG);
    ASSERT_EQ(create()->GetLanguage(&l), S_OK);
    EXPECT_EQ(l, QStringLiteral("FRA"));

    // The value is checked on reading as well: a bad one in the file gives ITA with S_OK, not an
    // error.
    testsupport::writeBytes(settingsFile(), "[NRPTranslator]\r\nLanguage=../../etc\r\n");
    ASSERT_EQ(create()->GetLanguage(&l), S_OK);
    EXPECT_EQ(l, QStringLiteral("ITA"));
    EXPECT_EQ(create()->GetLanguage(nullptr), E_POINTER);
}

TEST_F(TranslatorModule, CollectsNewTextsAndMergesThemIntoADictionary)
{
    writeDictionary(QStringLiteral("ENG.DIZ"), "; English\r\nUno\tOne\r\n");
    {
        auto t = create();
        int32_t value = -1;
        EXPECT_EQ(t->AddString(QStringLiteral("Uno"), QStringLiteral("n"), &value), E_UNEXPECTED); // no collection open
        ASSERT_EQ(t->BeginCollection(folder), S_OK);
        // "Uno" is already in ENG.DIZ yet counts as new, because a collection is compared only
        // with what was collected before.
        EXPECT_EQ(t->AddString(QStringLiteral("Uno"), QStringLiteral("ADD.1"), &value), S_OK);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(t->AddString(QStringLiteral("Due\tcon tab"), QStringLiteral("Form.TButton.Due"), &value), S_OK);
        EXPECT_EQ(value, 1);
        // The text alone decides: a second key for it adds nothing, and the file below keeps
        // ADD.1.
        EXPECT_EQ(t->AddString(QStringLiteral("Uno"), QStringLiteral("ADD.2"), &value), S_OK);
        EXPECT_EQ(value, 0);
        ASSERT_EQ(t->EndCollection(), S_OK);
        EXPECT_EQ(t->EndCollection(), S_FALSE);
    }
    const QString collection = QString::fromUtf8(testsupport::readBytes(folder + QStringLiteral("/RACCOLTA.DIZ")));
    // Each line holds the text, an empty translation and the key; the tab inside "Due" is written
    // as an escape so that it does not split the line.
    EXPECT_EQ(collection, QStringLiteral("Uno\t\tADD.1\r\nDue\\tcon tab\t\tForm.TButton.Due\r\n"));

    {
        // A second session knows what the first collected, and adds only what is new.
        auto t = create();
        ASSERT_EQ(t->BeginCollection(folder), S_OK);
        int32_t value = -1;
        EXPECT_EQ(t->AddString(QStringLiteral("Uno"), QStringLiteral("x"), &value), S_OK);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(t->AddString(QStringLiteral("Tre"), QStringLiteral("ADD.3"), &value), S_OK);
        // Released without EndCollection: what was collected is still kept.
    }

    auto t = create();
    // Needs the second session's object released, so that "Tre" is on disk. "Uno" is not added
    // again and keeps its translation; "Due" and "Tre" go to the end in the order collected.
    ASSERT_EQ(t->ManipulateStrings(folder, QStringLiteral("ENG")), S_OK);
    EXPECT_EQ(QString::fromUtf8(testsupport::readBytes(folder + QStringLiteral("/ENG.DIZ"))),
              QStringLiteral("; English\r\nUno\tOne\r\nDue\\tcon tab\t\tForm.TButton.Due\r\nTre\t\tADD.3\r\n"));
    // Italian is the source language, so the call succeeds and makes no file.
    ASSERT_EQ(t->ManipulateStrings(folder, QStringLiteral("ITA")), S_OK);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/ITA.DIZ")));
    EXPECT_EQ(t->ManipulateStrings(folder, QStringLiteral("..")), E_INVALIDARG);

    bool loaded = false;
    ASSERT_EQ(t->LoadDictionary(folder, QStringLiteral("ENG"), &loaded), S_OK);
    EXPECT_EQ(translate(t.get(), QStringLiteral("Uno")), QStringLiteral("One"));
    EXPECT_EQ(translate(t.get(), QStringLiteral("Tre")), QStringLiteral("Tre"));
    EXPECT_EQ(t->AfterReload(-1), S_OK);
}

TEST_F(TranslatorModule, ClientReloadMergesTheCollectionForTheCurrentLanguage)
{
    // Written by hand in the collection's own format, so the reload has something to merge.
    writeDictionary(QStringLiteral("RACCOLTA.DIZ"), "Nuovo\t\tADD.x\r\n");
    writeDictionary(QStringLiteral("ESP.DIZ"), "Uno\tUno es\r\n");
    ASSERT_EQ(create()->SetLanguage(QStringLiteral("ESP")), S_OK);
    ASSERT_TRUE(InitTranslator(dir.filePath(QStringLiteral("terravox")), false));
    ReloadTranslatorLanguage();
    EXPECT_TRUE(QString::fromUtf8(testsupport::readBytes(folder + QStringLiteral("/ESP.DIZ"))).contains(QStringLiteral("Nuovo\t\tADD.x")));
    EXPECT_EQ(TranslateText(QStringLiteral("Uno")), QStringLiteral("Uno es"));
}

TEST_F(TranslatorModule, ClientInCollectModeFillsTheCollection)
{
    ASSERT_TRUE(InitTranslator(dir.filePath(QStringLiteral("terravox")), true));
    EXPECT_EQ(TranslateText(QStringLiteral("Curve circolari")), QStringLiteral("Curve circolari"));
    // Ends the collection, so its file can be read afterwards.
    DoneTranslator();
    const QString collection = QString::fromUtf8(testsupport::readBytes(folder + QStringLiteral("/RACCOLTA.DIZ")));
    EXPECT_TRUE(collection.startsWith(QStringLiteral("Curve circolari\t\tADD."))) << collection.toStdString();
}

// The third text ends in a backslash, which without escaping would join the tab written after it.
TEST_F(TranslatorModule, CollectedTextsThatLookLikeMarkupReadBackTheSame)
{
    // A first text that starts with a byte-order mark or a semicolon must not be taken for the
    // file's mark or a comment when the collection is read again.
    const QStringList texts{QStringLiteral("\uFEFFinizio"), QStringLiteral(";punto"), QStringLiteral("fine\\")};
    {
        auto t = create();
        ASSERT_EQ(t->BeginCollection(folder), S_OK);
        int32_t value = 0;
        for (const QString &text : texts)
            ASSERT_EQ(t->AddString(text, QString(), &value), S_OK);
        ASSERT_EQ(t->EndCollection(), S_OK);
    }
    auto t = create();
    ASSERT_EQ(t->BeginCollection(folder), S_OK);
    for (const QString &text : texts) {
        int32_t value = -1;
        ASSERT_EQ(t->AddString(text, QString(), &value), S_OK);
        // Zero means already known, so the text read from the file equals the one given.
        EXPECT_EQ(value, 0) << text.toStdString();
    }
    EXPECT_EQ(t->EndCollection(), S_OK);
}
