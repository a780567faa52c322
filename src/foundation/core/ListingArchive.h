// The project's listings archive: every listing an editor prints is kept in a sectioned file
// beside the project (".STM"), one section per title, so the user can show it again later.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class TextLineWriter;
}

namespace foundation {

class TBigIniFile;

class TListingArchive
{
public:
    TListingArchive();
    ~TListingArchive();
    TListingArchive(const TListingArchive &) = delete;
    TListingArchive &operator=(const TListingArchive &) = delete;

    // The archive becomes the project file with the extension ".STM".
    void SetProject(const QString &projectFile);
    const QString &FileName() const { return m_fileName; }

    // The store is open only inside one operation, so each sees the file as others left it.
    // While a caller holds it open, the listings it stores and deletes go into that store and
    // are written once, by its CloseArchive.
    // CloseArchive writes a changed archive and raises EInOutError when it cannot.
    void OpenArchive();
    void CloseArchive();
    TBigIniFile *Store() const { return m_store.get(); }

    // Replaces the listing of that title (a new title goes at the end); the same listing again
    // writes nothing.
    void StoreDocument(const QString &title, const QStringList &lines);
    // The archive file's lines as StoreDocument would leave them, the file left as it is: for a
    // caller that writes the archive together with other files.
    QStringList LinesWithDocument(const QString &title, const QStringList &lines);
    // For a caller that writes the archive with listings made as it goes: the archive file's
    // lines without the listings of these titles (their lines are not even read), the file left
    // as it is. The listings then follow, one after the other, as StoreDocument would place
    // them: BeginDocument, each line through WriteDocumentLine, EndDocument.
    QStringList LinesWithout(const QStringList &titles);
    static void BeginDocument(platform::TextLineWriter &out, const QString &title);
    static void WriteDocumentLine(platform::TextLineWriter &out, QStringView line);
    // `last` for the archive's last listing.
    static void EndDocument(platform::TextLineWriter &out, bool last);
    void DeleteDocument(const QString &title);
    // Appends the titles in file order; a missing archive has none.
    void GetTitles(QStringList &titles);
    // The raw lines of the listing's section, beginning with "DOC=" and the title; none when
    // the archive holds no such listing.
    QStringList ReadDocument(const QString &title);

    // The lines as stored: a line that the file reader would take for a section heading gets a
    // leading blank, and an empty line becomes one blank, so that neither is lost on reading.
    static QStringList ArchiveLines(const QStringList &lines);

private:
    QString m_fileName;
    std::unique_ptr<TBigIniFile> m_store;
};

} // namespace foundation
