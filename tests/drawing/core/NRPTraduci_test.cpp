// The translation client against a recording translator: call order, collect mode, failures.
#include "drawing/core/NRPTraduci.h"

#include "drawing/core/faketranslator.h"
#include "platform/core/folders.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drawing;
using testsupport::TFakeTranslatorScope;

namespace {

// Gives each test its own temporary folder and its own translator scope, so recorded calls and
// settings of one test do not reach the next. The scope is declared last and is therefore
// destroyed first, while the folder still exists.
class TranslationClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The NRP folder beside the program path is the one InitTranslator is expected to choose.
        // The program file itself is never created; only its path matters.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("NRP")));
        program = dir.filePath(QStringLiteral("terravox"));
        folder = dir.filePath(QStringLiteral("NRP"));
    }
    QStringList calls() const { return scope.fake->calls; }
    // Lets a test drop the calls made while binding and then compare the rest as a complete list.
    void clearCalls() { scope.fake->calls.clear(); }

    QTemporaryDir dir;
    QString program;
    QString folder;
    TFakeTranslatorScope scope;
};

// Builds the note that collect mode is expected to attach to each text: "ADD." followed by today's
// date in the system locale's short format. It has to use the same locale and format as the client
// for the calls to match.
QString todayNote()
{
    return QStringLiteral("ADD.") + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

} // namespace

TEST_F(TranslationClient, BindsAndLoadsTheDictionaryOfTheTranslatorsLanguage)
{
    QString error;
    ASSERT_TRUE(InitTranslator(program, false, &error)) << error.toStdString();
    // Comparing whole lists checks order as well as content. The language has to be asked for
    // first, because its code is part of the load call.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("GetLanguage()"), QStringLiteral("LoadDictionary(%1|ENG)").arg(folder)}));
    EXPECT_TRUE(TranslatorBound());
    EXPECT_EQ(TranslatorLanguage(), QStringLiteral("ENG"));
    EXPECT_EQ(TranslatorDictionaryFolder(), folder);
    EXPECT_EQ(TranslatorLanguageIndex(), 1);

    clearCalls();
    EXPECT_EQ(TranslateText(QStringLiteral("Chiudi il dialogo")), QStringLiteral("EN:Chiudi il dialogo"));
    // The blank line stays blank but is still handed to the translator, which is why three lines
    // count as three calls below.
    QStringList lines{QStringLiteral("uno"), QString(), QStringLiteral("tre")};
    TranslateStrings(&lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("EN:uno"), QString(), QStringLiteral("EN:tre")}));
    QStringList empty;
    TranslateStrings(&empty);
    TranslateStrings(nullptr);
    EXPECT_EQ(calls().size(), 4); // one text, three lines; the empty and absent lists make none

    // Once released, the client answers without a translator: the language is empty and texts come
    // back as they went in.
    DoneTranslator();
    EXPECT_FALSE(TranslatorBound());
    EXPECT_EQ(TranslatorLanguage(), QString());
    EXPECT_EQ(TranslateText(QStringLiteral("uno")), QStringLiteral("uno"));
}

TEST_F(TranslationClient, ProgramWithoutItsOwnFolderUsesTheShippedDictionaries)
{
    // This folder has no NRP inside, so the client falls back to the one in the platform's data
    // folder.
    QTemporaryDir bare;
    ASSERT_TRUE(InitTranslator(bare.filePath(QStringLiteral("terravox")), false));
    EXPECT_EQ(TranslatorDictionaryFolder(), platform::dataFolder() + QStringLiteral("/NRP"));
}

TEST_F(TranslationClient, DictionaryThatDoesNotLoadKeepsTheTranslatorBound)
{
    // Here the load call succeeds but reports that no dictionary was loaded. InitTranslator
    // returns false, yet the binding stays and texts are still sent to the translator. A load call
    // that fails outright is different and unbinds, as FailureWhileBindingUnbindsWithTheReason
    // shows.
    scope.fake->loads = false;
    QString error;
    EXPECT_FALSE(InitTranslator(program, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ENG")));
    EXPECT_TRUE(TranslatorBound());
    EXPECT_EQ(TranslateText(QStringLiteral("x")), QStringLiteral("EN:x"));
}

TEST_F(TranslationClient, ItalianStillAsksTheTranslatorForSingleTexts)
{
    // Although Italian has index 0, the client takes no shortcut for it: the prefix EN: proves
    // that the text went through the translator.
    scope.fake->language = QStringLiteral("ITA");
    ASSERT_TRUE(InitTranslator(program, false));
    EXPECT_EQ(TranslatorLanguageIndex(), 0);
    EXPECT_EQ(TranslateText(QStringLiteral("x")), QStringLiteral("EN:x"));
}

TEST_F(TranslationClient, CollectModeRegistersTextsAndLeavesThemUnchanged)
{
    ASSERT_TRUE(InitTranslator(program, true));
    EXPECT_TRUE(TranslatorCollecting());
    // Collect mode opens a collection in the folder instead of loading a dictionary, and the
    // language is still asked for first.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("GetLanguage()"), QStringLiteral("BeginCollection(%1)").arg(folder)}));
    clearCalls();

    // The text is registered but returned as it was, without the prefix EN: that a translation
    // would carry.
    EXPECT_EQ(TranslateText(QStringLiteral("Curve circolari")), QStringLiteral("Curve circolari"));
    QStringList lines{QStringLiteral("a"), QStringLiteral("b")};
    TranslateStrings(&lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    const QString note = todayNote();
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("AddString(Curve circolari|%1)").arg(note),
                                    QStringLiteral("AddString(a|%1)").arg(note), QStringLiteral("AddString(b|%1)").arg(note)}));

    clearCalls();
    ReloadTranslatorLanguage(); // nothing in collect mode
    EXPECT_TRUE(calls().isEmpty());

    DoneTranslator();
    // The list was cleared before the reload, so this also shows that closing makes exactly one
    // call.
    EXPECT_EQ(scope.fake->calls, QStringList{QStringLiteral("EndCollection()")});
    EXPECT_FALSE(TranslatorBound());
    EXPECT_FALSE(TranslatorCollecting());
}

TEST_F(TranslationClient, ReloadWorksOnTheStringsThenLoadsAgain)
{
    ASSERT_TRUE(InitTranslator(program, false));
    scope.fake->language = QStringLiteral("FRA"); // changed meanwhile by another program
    scope.fake->loads = false;                    // the flag is not looked at
    clearCalls();
    ReloadTranslatorLanguage();
    // The language is asked for again and not remembered, so FRA appears in the calls after it.
    // The strings are worked on before the dictionary is loaded, and AfterReload comes last even
    // though the load reported false.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("GetLanguage()"), QStringLiteral("ManipulateStrings(%1|FRA)").arg(folder),
                                    QStringLiteral("LoadDictionary(%1|FRA)").arg(folder), QStringLiteral("AfterReload(-1)")}));
    EXPECT_EQ(TranslatorLanguageIndex(), 2);
}

TEST_F(TranslationClient, LanguageIndexFollowsTheTable)
{
    ASSERT_TRUE(InitTranslator(program, false));
    // Codes are matched exactly, including case: "eng", "DEU" and the empty code all give 0. Since
    // ITA is 0 as well, the index alone cannot tell Italian from an unknown code.
    const struct {
        const char *code;
        int index;
    } table[] = {{"ITA", 0}, {"ENG", 1}, {"FRA", 2}, {"ESP", 3}, {"TED", 4}, {"ALB", 5},
                 {"POR", 6}, {"GRE", 7}, {"DEU", 0}, {"eng", 0}, {"", 0}};
    for (const auto &row : table) {
        TranslatorSetLanguageCode(QString::fromLatin1(row.code));
        EXPECT_EQ(TranslatorLanguageIndex(), row.index) << row.code;
    }
    EXPECT_TRUE(calls().contains(QStringLiteral("SetLanguage(GRE)")));
}

TEST_F(TranslationClient, FailedStatusRaisesInTheCallingRoutine)
{
    ASSERT_TRUE(InitTranslator(program, false));
    // The fake fails only when Translate is given the text "due", so that other texts still
    // succeed and a failure in the middle of a list can be tested.
    scope.fake->failing = QStringLiteral("Translate");
    scope.fake->failingText = QStringLiteral("due");
    try {
        TranslateText(QStringLiteral("due"));
        // Reached only if nothing was thrown; without it a missing error would let the test pass.
        FAIL() << "no error raised";
    } catch (const ETranslator &e) {
        EXPECT_EQ(e.status(), platform::E_FAIL);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Translate")));
    }
    // Lines before the failing one stay translated.
    QStringList lines{QStringLiteral("uno"), QStringLiteral("due"), QStringLiteral("tre")};
    EXPECT_THROW(TranslateStrings(&lines), ETranslator);
    // The list is changed in place, line by line. "uno" is already translated when "due" raises
    // the error, and "tre" is never reached.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("EN:uno"), QStringLiteral("due"), QStringLiteral("tre")}));

    scope.fake->failing = QStringLiteral("SetLanguage");
    // Cleared so that the failure of SetLanguage is no longer tied to the text "due".
    scope.fake->failingText.clear();
    EXPECT_THROW(TranslatorSetLanguageCode(QStringLiteral("FRA")), ETranslator);
}

// Regression: a translator that could not be created used to raise out of the owning window's
// construction and leave the client holding no interface. Now InitTranslator says why, and the
// client stays unbound and hands texts back unchanged.
TEST_F(TranslationClient, TranslatorThatCannotBeCreatedLeavesTheClientUnbound)
{
    // Each status stands for a different reason why creation fails, and the client has to end in
    // the same unbound state for all of them.
    for (int32_t refusal : {platform::E_NOINTERFACE, platform::REGDB_E_CLASSNOTREG, platform::CO_E_DLLNOTFOUND}) {
        scope.factory->refuseWith = refusal;
        QString error;
        // Starts as true so that the check for false can only pass if InitTranslator really
        // returned it.
        bool result = true;
        EXPECT_NO_THROW(result = InitTranslator(program, true, &error));
        EXPECT_FALSE(result);
        EXPECT_TRUE(error.contains(platform::statusText(refusal))) << error.toStdString();
        EXPECT_FALSE(TranslatorBound());
        EXPECT_FALSE(TranslatorCollecting());
        EXPECT_EQ(TranslatorLanguage(), QString());
        EXPECT_EQ(TranslateText(QStringLiteral("Chiudi il dialogo")), QStringLiteral("Chiudi il dialogo"));
        QStringList lines{QStringLiteral("uno")};
        TranslateStrings(&lines);
        EXPECT_EQ(lines, QStringList{QStringLiteral("uno")});
        // Releasing and reloading do nothing while unbound, so callers need not check first.
        // Setting a language is the exception and raises an error, because there is no translator
        // to receive it.
        EXPECT_NO_THROW(DoneTranslator());
        EXPECT_NO_THROW(ReloadTranslatorLanguage());
        EXPECT_EQ(TranslatorLanguageIndex(), 0);
        EXPECT_THROW(TranslatorSetLanguageCode(QStringLiteral("ENG")), ETranslator);
        // Confirms that none of the calls above reached the translator whose creation was refused.
        EXPECT_TRUE(scope.fake->calls.isEmpty());
    }
}

TEST_F(TranslationClient, FailureWhileBindingUnbindsWithTheReason)
{
    // Either call failing during the binding undoes it: the error text starts with the name of the
    // failed method, and texts come back unchanged afterwards.
    for (const char *method : {"GetLanguage", "LoadDictionary"}) {
        scope.fake->failing = QString::fromLatin1(method);
        QString error;
        EXPECT_FALSE(InitTranslator(program, false, &error)) << method;
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(method))) << error.toStdString();
        EXPECT_FALSE(TranslatorBound());
        EXPECT_EQ(TranslateText(QStringLiteral("x")), QStringLiteral("x"));
    }
    // The collecting flag must not stay set when the collection could not be opened.
    scope.fake->failing = QStringLiteral("BeginCollection");
    EXPECT_FALSE(InitTranslator(program, true));
    EXPECT_FALSE(TranslatorCollecting());
}

TEST_F(TranslationClient, ClosingAFailedCollectionStillLetsGo)
{
    ASSERT_TRUE(InitTranslator(program, true));
    scope.fake->failing = QStringLiteral("EndCollection");
    // The error still reaches the caller, but the translator is let go regardless, so a failed
    // close does not leave the client bound.
    EXPECT_THROW(DoneTranslator(), ETranslator);
    EXPECT_FALSE(TranslatorBound());
}
