#include "foundation/core/NameRegister.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/TOPOGTYPES.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// A register of the test's own: sections of "P.POL" beside the list's section, the files
// `P##<name>.ENQ`/`.IDX` (not `.OBJ`), `P##<name>##*`, and records of another subsystem that
// `renamed` and `held` stand for (a rename that throws where `failRename`).
struct TTestRegister {
    QStringList renamed, erased, held;
    bool failRename = false;

    explicit TTestRegister(TParentKind kind)
    {
        ProvideParentNames(kind, QStringLiteral("test"), [this](const QString &project) {
            TNameEntry sections;
            sections.what = QStringLiteral("vertici");
            sections.file = QFileInfo(project).absolutePath() + QStringLiteral("/P.POL");
            sections.patterns = {QStringLiteral("%1"), QStringLiteral("NODI@%1")};
            sections.reserved = {QStringLiteral("LISTA")};
            TNameEntry points;
            points.what = QStringLiteral("punti");
            points.path = [project](const QString &name) { return CompanionFileName(project, name); };
            points.anyExtension = true;
            points.extensions = {QStringLiteral("ENQ"), QStringLiteral("IDX")};
            TNameEntry drawings;
            drawings.what = QStringLiteral("disegni");
            drawings.path = [project](const QString &name) { return CompanionFileName(project, name + QStringLiteral("##")); };
            drawings.anyTail = true;
            TNameEntry records;
            records.what = QStringLiteral("sezioni collegate all ASSE");
            records.rename = [this](const QString &from, const QString &to) {
                if (failRename)
                    throw EInOutError(QStringLiteral("no"));
                renamed << from + u'>' + to;
            };
            records.erase = [this](const QString &name) { erased << name; };
            records.holders = [this](const QString &name) { return name == QStringLiteral("A") ? held : QStringList(); };
            records.keepsDelete = true;
            return std::vector<TNameEntry>{sections, points, drawings, records};
        });
    }
    ~TTestRegister() { ProvideParentNames(TParentKind::Axis, QStringLiteral("test"), {}); }
};

const char *const kFiles[] = {"P##A.ENQ", "P##A.IDX", "P##A.OBJ", "P##A##Plan.DXF", "P##A2.ENQ", "P##Z.ENQ"};
const QByteArray kPol = "[LISTA]\r\nNUM@=2\r\nNOME1=A\r\nNOME2=A2\r\n[A]\r\nV=1\r\n[NODI@A]\r\nN=1\r\n[A2]\r\nV=2\r\n";

QStringList filesIn(const QTemporaryDir &dir)
{
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

void layOut(const QTemporaryDir &dir)
{
    testsupport::writeBytes(dir.filePath(QStringLiteral("P.POL")), kPol);
    for (const char *file : kFiles)
        testsupport::writeBytes(dir.filePath(QString::fromLatin1(file)), file);
}

// Every entry of the register that holds the name, with what holds it.
QStringList holding(const QString &project, const QString &name)
{
    QStringList found;
    for (const TNameEntry &entry : ParentNameRegister(TParentKind::Axis, project))
        for (const QString &held : EntryHolders(entry, name))
            found << entry.what + u':' + QFileInfo(held).fileName();
    return found;
}

} // namespace

// A rename moves every entry's sections and files (over a file a parent gone left under the new
// name), then the records of other subsystems; a parent whose name only starts alike, a file of
// another extension and the list's own section stay. A delete then leaves nothing of the name.
TEST(NameRegister, RenameAndDeleteGoThroughEveryEntry)
{
    TTestRegister reg(TParentKind::Axis);
    QTemporaryDir dir;
    layOut(dir);
    const QString project = dir.filePath(QStringLiteral("P.POL"));
    {
        TNameAction action(TParentKind::Axis, project);
        action.Store(project).WriteString(QStringLiteral("LISTA"), QStringLiteral("NOME1"), QStringLiteral("Z"));
        action.Rename(QStringLiteral("A"), QStringLiteral("Z"));
        ASSERT_TRUE(action.Commit());
    }
    EXPECT_EQ(filesIn(dir), (QStringList{"P##A.OBJ", "P##A2.ENQ", "P##Z##Plan.DXF", "P##Z.ENQ", "P##Z.IDX", "P.POL"}));
    EXPECT_EQ(testsupport::readBytes(dir.filePath(QStringLiteral("P##Z.ENQ"))), QByteArray("P##A.ENQ"));
    EXPECT_EQ(reg.renamed, QStringList{QStringLiteral("A>Z")});
    TBigIniFile ini(project);
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"LISTA", "Z", "NODI@Z", "A2"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("LISTA"), QStringLiteral("NOME1"), QString()), QStringLiteral("Z"));
    EXPECT_TRUE(holding(project, QStringLiteral("A")).isEmpty()) << holding(project, QStringLiteral("A")).join(u'|').toStdString();

    {
        TNameAction action(TParentKind::Axis, project);
        action.Erase(QStringLiteral("Z"));
        action.Erase(QStringLiteral("LISTA")); // a name that is the list's own section erases nothing
        ASSERT_TRUE(action.Commit());
    }
    EXPECT_EQ(filesIn(dir), (QStringList{"P##A.OBJ", "P##A2.ENQ", "P.POL"}));
    EXPECT_EQ(reg.erased, (QStringList{"Z", "LISTA"}));
    EXPECT_TRUE(holding(project, QStringLiteral("Z")).isEmpty()) << holding(project, QStringLiteral("Z")).join(u'|').toStdString();
    EXPECT_EQ(holding(project, QStringLiteral("A2")), (QStringList{"vertici:A2", "punti:P##A2.ENQ"}));
    TBigIniFile after(project);
    QStringList left;
    after.ReadSections(left);
    EXPECT_EQ(left, (QStringList{"LISTA", "A2"}));
}

// A rename that another subsystem cannot follow is no rename: every file, moved or written, is
// back as it was, and the failure goes on to the list.
TEST(NameRegister, ARenameThatFailsAnywhereLeavesEveryFileAsItWas)
{
    TTestRegister reg(TParentKind::Axis);
    reg.failRename = true;
    QTemporaryDir dir;
    layOut(dir);
    const QString project = dir.filePath(QStringLiteral("P.POL"));
    const QStringList before = filesIn(dir);
    TNameAction action(TParentKind::Axis, project);
    action.Store(project).WriteString(QStringLiteral("LISTA"), QStringLiteral("NOME1"), QStringLiteral("Z"));
    action.Rename(QStringLiteral("A"), QStringLiteral("Z"));
    EXPECT_THROW(action.Commit(), EInOutError);
    EXPECT_EQ(filesIn(dir), before);
    EXPECT_EQ(testsupport::readBytes(project), kPol);
    for (const char *file : kFiles)
        EXPECT_EQ(testsupport::readBytes(dir.filePath(QString::fromLatin1(file))), QByteArray(file)) << file;
}

// A delete is refused while an entry that keeps it names what still holds the parent: the user's
// message names them; a parent nothing holds may go.
TEST(NameRegister, ADeleteIsRefusedWhileWhatTheUserKeepsNamesTheParent)
{
    TTestRegister reg(TParentKind::Axis);
    QTemporaryDir dir;
    layOut(dir);
    const QString project = dir.filePath(QStringLiteral("P.POL"));
    const TNameAction action(TParentKind::Axis, project);
    EXPECT_TRUE(action.Refusal({QStringLiteral("A"), QStringLiteral("A2")}).isEmpty());
    reg.held = {QStringLiteral("S1"), QStringLiteral("S2")};
    const QString refusal = action.Refusal({QStringLiteral("A2"), QStringLiteral("A")});
    EXPECT_TRUE(refusal.contains(QStringLiteral("sezioni collegate all ASSE A : S1, S2"))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("A2"))) << refusal.toStdString();
}

// A listing's text follows a rename in the line made to name the parent, and only there: a line
// that holds the old name inside another text, or as another parent's, stays. A listing whose
// heading is not where the listing is made to have it, and another parent's listing whose
// places are not known, are marked out of date, saying so in their text.
TEST(NameRegister, AListingsTextFollowsTheRenameInItsHeadingOrIsMarkedOutOfDate)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("P.POL"));
    const auto title = [](const QString &name) { return QStringLiteral("ELENCO : ") + name; };
    const auto heading = [](const QString &name) { return QStringLiteral("\t\tVERTICI ASSE : ") + name; };
    ProvideParentNames(TParentKind::Contour, QStringLiteral("test"), [&](const QString &projectFile) {
        const auto known = [](QStringList &lines, const QString &from, const QString &to) {
            if (lines.value(0) != QStringLiteral("ALTRO"))
                return false;
            for (QString &line : lines)
                if (line.startsWith(from + u'\t'))
                    line.replace(0, from.size(), to);
            return true;
        };
        return std::vector<TNameEntry>{
            ListingEntry(QStringLiteral("tabulati"), projectFile, [&](const QString &n) { return QStringList{title(n)}; },
                         [&](const QString &n) { return QStringList{heading(n)}; }),
            ListingsNamingEntry(QStringLiteral("altri"), projectFile,
                                [](const QString &n) {
                                    return n == QStringLiteral("A") ? QStringList{QStringLiteral("X1"), QStringLiteral("X2")}
                                                                    : QStringList();
                                },
                                known)};
    });
    TListingArchive archive;
    archive.SetProject(project);
    const QStringList body{QStringLiteral("A\t1.000"), QStringLiteral("Asse A bis"), QStringLiteral("AA\t2.000"), QString()};
    archive.StoreDocument(title(QStringLiteral("A")), QStringList{heading(QStringLiteral("A")) + QStringLiteral("\tnota")} + body);
    archive.StoreDocument(QStringLiteral("X1"), QStringList{QStringLiteral("ALTRO")} + body);
    archive.StoreDocument(QStringLiteral("X2"), QStringList{QStringLiteral("ALTRA FORMA")} + body);
    const auto read = [&](const QString &t) {
        QStringList lines = archive.ReadDocument(t);
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    };
    {
        TNameAction action(TParentKind::Contour, project);
        action.Rename(QStringLiteral("A"), QStringLiteral("B"));
        ASSERT_TRUE(action.Commit());
    }
    const QStringList stored = TListingArchive::ArchiveLines(body);
    EXPECT_TRUE(read(title(QStringLiteral("A"))).isEmpty());
    EXPECT_EQ(read(title(QStringLiteral("B"))), QStringList{heading(QStringLiteral("B")) + QStringLiteral("\tnota")} + stored);
    EXPECT_FALSE(ListingOutOfDate(read(title(QStringLiteral("B")))));
    EXPECT_EQ(read(QStringLiteral("X1")), (QStringList{QStringLiteral("ALTRO"), QStringLiteral("B\t1.000")} + stored.mid(1)));
    const QStringList marked = read(QStringLiteral("X2"));
    ASSERT_FALSE(marked.isEmpty());
    EXPECT_TRUE(ListingOutOfDate(marked));
    EXPECT_TRUE(marked.front().contains(QStringLiteral("TABULATO NON AGGIORNATO : A ora si chiama B"))) << marked.front().toStdString();
    EXPECT_EQ(marked.mid(1), QStringList{QStringLiteral("ALTRA FORMA")} + stored);

    // Made in another form, the parent's own listing is marked, its text kept.
    archive.StoreDocument(title(QStringLiteral("C")), QStringList{QStringLiteral("INTESTAZIONE : C")} + body);
    {
        TNameAction action(TParentKind::Contour, project);
        action.Rename(QStringLiteral("C"), QStringLiteral("D"));
        ASSERT_TRUE(action.Commit());
    }
    const QStringList other = read(title(QStringLiteral("D")));
    EXPECT_TRUE(ListingOutOfDate(other));
    EXPECT_EQ(other.mid(1), QStringList{QStringLiteral("INTESTAZIONE : C")} + stored);
    ProvideParentNames(TParentKind::Contour, QStringLiteral("test"), {});
}
