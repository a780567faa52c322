// The listings archive seen from a window: editors store their listings through it, and the
// user chooses stored listings to show one after the other in a rich-text window.
#pragma once

#include "foundation/core/ListingArchive.h"

#include <QDialog>
#include <memory>

class QTextBlockFormat;
class QTextCharFormat;
class QTextEdit;

namespace Ui {
class DialogoTabulati;
}

namespace foundation {

class TDialogoTabulati : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoTabulati(QWidget *owner = nullptr);
    ~TDialogoTabulati() override;

    void SetProject(const QString &projectFile) { m_archive.SetProject(projectFile); }
    const QString &FileName() const { return m_archive.FileName(); }
    void OpenArchive() { m_archive.OpenArchive(); }
    void CloseArchive() { m_archive.CloseArchive(); }
    // A listing stored or deleted: one action of the file set.
    void StoreDocument(const QString &title, const QStringList &lines);
    void DeleteDocument(const QString &title);
    void GetTitles(QStringList &titles) { m_archive.GetTitles(titles); }

    // One unchecked item per stored listing, then the dialog, modally.
    void ShowDocumentList();
    // Lets the user check listings and shows the checked ones, in list order, in the edit
    // (emptied when none is checked).
    void LoadCheckedDocuments(QTextEdit &edit);

private:
    void bindHandlers();
    void FormCreate();
    void BUTToKClick();

    std::unique_ptr<Ui::DialogoTabulati> ui;
    TListingArchive m_archive;
};

// The listing format: Liberation Sans (Arial's metrics) at 7 points, tab stops at 70 and then
// every 50 points up to 620, left aligned, first line indented by 5 points. Distances are given
// in points and converted for a device of dpi dots per inch.
void SetListingFormat(QTextBlockFormat &paragraph, QTextCharFormat &text, double dpi);
// Applies the listing format to the whole text of the edit and to what is typed next.
void ApplyListingFormat(QTextEdit &edit);

} // namespace foundation
