#include "foundation/core/ParentSections.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// An axes file of two axes whose names hold one another ("A" and "A2"), with the list's own
// section, each axis's vertices, road attributes and crossfall nodes, and grade lines of two
// layers.
const char *const kFile = "[POLIGONALI]\r\nNUM@=2\r\nNOME1=A\r\nNOME2=A2\r\n"
                          "[A]\r\nNUM@=1\r\nVERTICE1=P1\r\n[A@STRADE]\r\nSEMICARREG@=3.5\r\n[NODICIGLI@A]\r\nNUMERO=0\r\n"
                          "[A@TERRENO]\r\nNUMERO=0\r\n[A@PROGETTO]\r\nNUMERO=1\r\n"
                          "[A2]\r\nNUM@=1\r\nVERTICE1=P2\r\n[A2@STRADE]\r\nSEMICARREG@=4\r\n[NODICIGLI@A2]\r\nNUMERO=0\r\n";

const QStringList kAxisPatterns{QStringLiteral("%1"), QStringLiteral("%1@STRADE"), QStringLiteral("NODICIGLI@%1"),
                                QStringLiteral("%1@*")};

QStringList sectionsOf(TBigIniFile &ini)
{
    QStringList sections;
    ini.ReadSections(sections);
    return sections;
}

} // namespace

// The parent's sections by the patterns, and only those: another parent whose name starts with the
// same letters, the list's own section and a section the new name holds already stay as they are.
TEST(ParentSections, MoveAndEraseTouchTheParentsSectionsOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.POL"));
    struct TCase {
        const char *name;
        const char *from, *to;
        QStringList patterns;
        QStringList expected; // the sections after the move
    };
    const TCase cases[] = {
        {"renamed, every pattern", "A", "Z", kAxisPatterns,
         {"POLIGONALI", "A2", "A2@STRADE", "NODICIGLI@A2", "Z", "Z@STRADE", "NODICIGLI@Z", "Z@TERRENO", "Z@PROGETTO"}},
        {"the name only", "A", "Z", {QStringLiteral("%1")},
         {"POLIGONALI", "A@STRADE", "NODICIGLI@A", "A@TERRENO", "A@PROGETTO", "A2", "A2@STRADE", "NODICIGLI@A2", "Z"}},
        // A2's own rows are not A's: nothing moves over them, and A keeps its own.
        {"onto a name that has rows", "A", "A2", kAxisPatterns,
         {"POLIGONALI", "A", "A@STRADE", "NODICIGLI@A", "A2", "A2@STRADE", "NODICIGLI@A2", "A2@TERRENO", "A2@PROGETTO"}},
    };
    for (const TCase &t : cases) {
        SCOPED_TRACE(t.name);
        testsupport::writeBytes(path, kFile);
        {
            TBigIniFile ini(path);
            EXPECT_TRUE(MoveParentSections(ini, QString::fromLatin1(t.from), QString::fromLatin1(t.to), t.patterns));
            ini.UpdateFile();
        }
        TBigIniFile ini(path);
        QStringList sections = sectionsOf(ini);
        sections.sort();
        QStringList expected = t.expected;
        expected.sort();
        EXPECT_EQ(sections, expected);
        if (QString::fromLatin1(t.to) == QStringLiteral("Z"))
            EXPECT_EQ(ini.ReadString(QStringLiteral("Z"), QStringLiteral("VERTICE1"), QString()), QStringLiteral("P1"));
    }

    testsupport::writeBytes(path, kFile);
    TBigIniFile ini(path);
    EXPECT_TRUE(EraseParentSections(ini, QStringLiteral("A"), kAxisPatterns));
    QStringList sections = sectionsOf(ini);
    sections.sort();
    EXPECT_EQ(sections, (QStringList{"A2", "A2@STRADE", "NODICIGLI@A2", "POLIGONALI"}));
    EXPECT_FALSE(EraseParentSections(ini, QStringLiteral("B"), kAxisPatterns));
}

// A parent renamed in letter case only ("A" to "a"): the file holds a section name once whatever
// its case, so the move found the "new" name holding rows and left the old spelling, which an
// erase by the new name then missed. The sections are spelt anew, and an erase finds them in any
// case.
TEST(ParentSections, ARenameInCaseOnlySpellsTheSectionsAnew)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.POL"));
    testsupport::writeBytes(path, kFile);
    {
        TBigIniFile ini(path);
        EXPECT_TRUE(MoveParentSections(ini, QStringLiteral("A"), QStringLiteral("a"), kAxisPatterns));
        ini.UpdateFile();
    }
    {
        TBigIniFile ini(path);
        QStringList sections = sectionsOf(ini);
        sections.sort();
        EXPECT_EQ(sections, (QStringList{"A2", "A2@STRADE", "NODICIGLI@A2", "NODICIGLI@a", "POLIGONALI", "a", "a@PROGETTO",
                                         "a@STRADE", "a@TERRENO"}));
        EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("VERTICE1"), QString()), QStringLiteral("P1"));
        EXPECT_TRUE(EraseParentSections(ini, QStringLiteral("A"), kAxisPatterns));
        sections = sectionsOf(ini);
        sections.sort();
        EXPECT_EQ(sections, (QStringList{"A2", "A2@STRADE", "NODICIGLI@A2", "POLIGONALI"}));
    }
}

// Stores written together: all of them, or, where one cannot be written, none (the files as they
// were, the stores writing nothing more on their own).
TEST(ParentSections, StoresWrittenTogetherAreWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString pol = dir.filePath(QStringLiteral("P.POL")), liv = dir.filePath(QStringLiteral("P.LIV"));
    testsupport::writeBytes(pol, kFile);
    testsupport::writeBytes(liv, "[A@TERRENO]\r\nNUMERO=0\r\n");
    {
        TBigIniFile a(pol), b(liv);
        MoveParentSections(a, QStringLiteral("A"), QStringLiteral("Z"), kAxisPatterns);
        MoveParentSections(b, QStringLiteral("A"), QStringLiteral("Z"), kAxisPatterns);
        const testsupport::UnwritableFolder unwritable(dir.path(), testsupport::UnwritableFolder::Way::ReadOnly);
        if (!unwritable.isActive())
            GTEST_SKIP() << "no way to make the folder unwritable here";
        EXPECT_THROW(UpdateFilesTogether({&a, &b}), EInOutError);
    }
    EXPECT_EQ(testsupport::readBytes(pol), QByteArray(kFile));
    EXPECT_EQ(testsupport::readBytes(liv), QByteArray("[A@TERRENO]\r\nNUMERO=0\r\n"));
    {
        TBigIniFile a(pol), b(liv);
        MoveParentSections(a, QStringLiteral("A"), QStringLiteral("Z"), kAxisPatterns);
        MoveParentSections(b, QStringLiteral("A"), QStringLiteral("Z"), kAxisPatterns);
        UpdateFilesTogether({&a, &b});
    }
    EXPECT_TRUE(testsupport::readBytes(pol).contains("[Z]\r\n"));
    EXPECT_EQ(testsupport::readBytes(liv), QByteArray("[Z@TERRENO]\r\nNUMERO=0\r\n\r\n"));
}
