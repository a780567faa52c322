/*
 * Checks an archive that keeps titled text listings in one file beside the project, each under a
 * bracketed heading followed by a DOC= line. The tests store, read, delete and list documents
 * through TListingArchive, and compare raw bytes where the file layout itself matters. Each test
 * has its own TProject, hence its own empty folder, so no archive is carried from one test to
 * another.
 */
#include "foundation/core/ListingArchive.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using foundation::TListingArchive;

namespace {

// The folder is declared before the archive because the constructor takes the project path from
// it, and members are built in order of declaration. The project file is never created here; only
// its name is used, from which the archive gets strada.STM.
struct TProject {
    QTemporaryDir dir;
    TListingArchive archive;
    TProject() { archive.SetProject(dir.filePath(QStringLiteral("strada.TOP"))); }
    QStringList titles()
    {
        QStringList t;
        archive.GetTitles(t);
        return t;
    }
};

} // namespace

TEST(TListingArchive, AListingStoredAgainReplacesTheOldOneInItsPlace)
{
    TProject p;
    EXPECT_EQ(p.archive.FileName(), p.dir.filePath(QStringLiteral("strada.STM")));
    p.archive.StoreDocument(QStringLiteral("A"), {QStringLiteral("vecchia")});
    p.archive.StoreDocument(QStringLiteral("B"), {QStringLiteral("b1"), QStringLiteral("b2")});
    p.archive.StoreDocument(QStringLiteral("A"), {QStringLiteral("nuova")});
    EXPECT_EQ(p.titles(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // What is read back starts with the DOC= line, so the stored text begins at index 1.
    EXPECT_EQ(p.archive.ReadDocument(QStringLiteral("A")), (QStringList{QStringLiteral("DOC=A"), QStringLiteral("nuova")}));
    // The listing just written is one value ending in a line break; B was read back as lines.
    EXPECT_EQ(testsupport::readBytes(p.archive.FileName()).toStdString(),
              "[A]\r\nDOC=A\r\nnuova\r\n\r\n\r\n"
              "[B]\r\nDOC=B\r\nb1\r\nb2\r\n\r\n");
}

TEST(TListingArchive, DeletedAndMissingListings)
{
    TProject p;
    // A missing archive reads empty and is not created by reading.
    EXPECT_TRUE(p.titles().isEmpty());
    EXPECT_TRUE(p.archive.ReadDocument(QStringLiteral("A")).isEmpty());
    EXPECT_FALSE(QFile::exists(p.archive.FileName()));
    p.archive.StoreDocument(QStringLiteral("A"), {QStringLiteral("a")});
    p.archive.StoreDocument(QStringLiteral("B"), {QStringLiteral("b")});
    p.archive.DeleteDocument(QStringLiteral("A"));
    // Deleting a title that was never stored is no error and leaves B in place.
    p.archive.DeleteDocument(QStringLiteral("mai scritto"));
    EXPECT_EQ(p.titles(), QStringList{QStringLiteral("B")});
    EXPECT_TRUE(p.archive.ReadDocument(QStringLiteral("A")).isEmpty());
    // Titles are found whatever their letter case.
    EXPECT_EQ(p.archive.ReadDocument(QStringLiteral("b")).value(1), QStringLiteral("b"));
}

TEST(TListingArchive, LinesThatLookLikeHeadingsAndEmptyLinesSurviveTheRoundTrip)
{
    TProject p;
    struct Case {
        QString line;
        QString readBack;
    };
    // A line in brackets from end to end would read as a heading, and an empty one would be lost
    // on reading, so both gain a leading space; so does a lone character 26. The space is not
    // taken off again. A line with one bracket, or already starting with a space, is stored
    // unchanged.
    const Case cases[] = {
        {QStringLiteral("[Sezione 1]"), QStringLiteral(" [Sezione 1]")},
        {QString(), QStringLiteral(" ")},
        {QStringLiteral("[]"), QStringLiteral(" []")},
        {QString(QChar(26)), QStringLiteral(" ") + QChar(26)},
        {QStringLiteral("["), QStringLiteral("[")},
        {QStringLiteral("a]"), QStringLiteral("a]")},
        {QStringLiteral(" [x]"), QStringLiteral(" [x]")},
        {QStringLiteral("  "), QStringLiteral("  ")},
        {QStringLiteral("X=1"), QStringLiteral("X=1")},
        {QStringLiteral("; nota"), QStringLiteral("; nota")},
    };
    QStringList lines;
    QStringList expected{QStringLiteral("DOC=Listato")};
    for (const Case &c : cases) {
        lines.append(c.line);
        expected.append(c.readBack);
    }
    p.archive.StoreDocument(QStringLiteral("Listato"), lines);
    // Storing a second document writes the archive anew with Listato in it; the protected lines
    // must not gain another space on that pass.
    p.archive.StoreDocument(QStringLiteral("Dopo"), {QStringLiteral("d")});
    EXPECT_EQ(p.archive.ReadDocument(QStringLiteral("Listato")), expected);
    EXPECT_EQ(p.titles(), (QStringList{QStringLiteral("Listato"), QStringLiteral("Dopo")}));
    // A line holding line breaks is stored as its lines; a title holding one stays one heading.
    p.archive.StoreDocument(QStringLiteral("Due\r\nrighe"), {QStringLiteral("a\r\n\r\n[b]")});
    // Carriage return and line feed each become a space in the title, hence the two spaces.
    EXPECT_EQ(p.archive.ReadDocument(QStringLiteral("Due  righe")),
              (QStringList{QStringLiteral("DOC=Due  righe"), QStringLiteral("a"), QStringLiteral(" "), QStringLiteral(" [b]")}));
    EXPECT_EQ(p.titles().size(), 3);
}

TEST(TListingArchive, ArchivesWrittenBeforeStillRead)
{
    TProject p;
    // Written as raw bytes, with a truly empty line between V1 and V2. Reading drops it, so the
    // two come back as neighbours.
    testsupport::writeBytes(p.archive.FileName(), QByteArray("[Vertici]\r\nDOC=Vertici\r\nV1\t10.000\r\n\r\nV2\t20.000\r\n\r\n"
                                                             "[Quote]\r\nDOC=Quote\r\nq\r\n"));
    EXPECT_EQ(p.titles(), (QStringList{QStringLiteral("Vertici"), QStringLiteral("Quote")}));
    EXPECT_EQ(p.archive.ReadDocument(QStringLiteral("Vertici")),
              (QStringList{QStringLiteral("DOC=Vertici"), QStringLiteral("V1\t10.000"), QStringLiteral("V2\t20.000")}));
}

TEST(TListingArchive, LinesWithADocumentAreTheBytesStoringItWrites)
{
    TProject p;
    p.archive.StoreDocument(QStringLiteral("A"), {QStringLiteral("a1")});
    p.archive.StoreDocument(QStringLiteral("B"), {QStringLiteral("b1"), QStringLiteral("b2")});
    // One line for each special treatment: a false heading, an empty line, an embedded line break
    // and a character outside ASCII.
    const QStringList listing{QStringLiteral("[x]"), QString(), QStringLiteral("due\r\nrighe"), QStringLiteral("Area\u00b5")};
    for (const QStringList &lines : {listing, QStringList{}}) {
        // The archive is not touched until the caller writes the lines (a failed family write
        // must leave the old document there): the second round replaces a stored document.
        const QByteArray before = testsupport::readBytes(p.archive.FileName());
        // Taken before StoreDocument, since the lines are built from the archive as it stands. The
        // lower-case title addresses the stored A.
        const QByteArray lined = platform::encodeTextLines(p.archive.LinesWithDocument(QStringLiteral("a"), lines));
        EXPECT_EQ(testsupport::readBytes(p.archive.FileName()).toStdString(), before.toStdString());
        p.archive.StoreDocument(QStringLiteral("a"), lines);
        EXPECT_EQ(lined.toStdString(), testsupport::readBytes(p.archive.FileName()).toStdString());
    }
}
