// Qt's own texts (standard buttons, file and colour dialogs) follow the program's language.
#include "drawing/widgets/NRPTraduciForm.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

QString yesButtonText()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Titolo"), QStringLiteral("Domanda"),
                    QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text().remove(u'&');
}

// Puts English back after each test: the translator is the application's.
struct QtTranslationsTest : ::testing::Test {
    void TearDown() override { drawing::InstallQtTranslations(QStringLiteral("ENG")); }
};

TEST_F(QtTranslationsTest, StandardButtonsFollowTheLanguage)
{
    const struct {
        const char *code;
        const char *yes;
    } cases[] = {{"ITA", "Sì"}, {"FRA", "Oui"}, {"ESP", "Sí"}, {"TED", "Ja"}, {"ENG", "Yes"},
                 // The program's texts are Italian when no language is known.
                 {"", "Sì"}, {"XYZ", "Sì"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(drawing::InstallQtTranslations(QString::fromLatin1(c.code)));
        EXPECT_EQ(yesButtonText(), QString::fromUtf8(c.yes));
    }
}

TEST_F(QtTranslationsTest, ItalianFileAndColourDialogs)
{
    ASSERT_TRUE(drawing::InstallQtTranslations(QStringLiteral("ITA")));
    QFileDialog files(nullptr, QString(), QString());
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    const auto *lookIn = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("Cerca in:"));
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    EXPECT_EQ(colours.windowTitle(), QStringLiteral("Seleziona colore"));
    // A language replaced by English leaves no Italian behind.
    ASSERT_TRUE(drawing::InstallQtTranslations(QStringLiteral("ENG")));
    EXPECT_EQ(yesButtonText(), QStringLiteral("Yes"));
}

} // namespace
