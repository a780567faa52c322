// The symbol window: keeps one symbol library open, shows one symbol at a time in a small
// preview, pages through the symbols, inserts them into the CAD window's drawing and stores a
// group of the drawing as a new symbol.
#pragma once

#include "cadserver/engine/SymbolLibrary.h"

#include <QDialog>
#include <QPainter>
#include <QStringList>
#include <cstdint>
#include <memory>

class QLineEdit;

namespace Ui {
class Dialogo_simboli;
}

namespace kelvast {

class TDialogo_simboli : public QDialog
{
    Q_OBJECT

public:
    // target: the engine symbols go into (not owned).
    TDialogo_simboli(QWidget *owner, Tcadeng *target);
    ~TDialogo_simboli() override;

    // Shows the window; browse enables the bottom panel, the scroll bar and the open button.
    void ShowSymbols(bool browse);
    // Moves the window off a rectangle of the screen (another window's frame) when it lies over
    // it: beside it where the screen has room, else on the side with most room.
    void PlaceBeside(const QRect &other);
    void HideSymbols();
    // A file that cannot be written or read raises drawing::EDrawingFile.
    void NewLibrary(const QString &path);
    // A missing file leaves the library closed, without a message.
    void OpenLibrary(const QString &path);
    bool SelectSymbol(int32_t n);
    bool SelectSymbolByName(const QString &name);
    int32_t InsertSymbol(int32_t n, int32_t layer, const QString &newGroupName, const QString &fieldName,
                         const QString &fieldValue, const TRpoint &point, double sx, double sy, double sz, double rotation,
                         bool mirrorY, bool mirrorX, bool keepGroup, bool store);
    int32_t InsertSymbolByName(const QString &name, int32_t layer, const QString &newGroupName, const QString &fieldName,
                               const QString &fieldValue, const TRpoint &point, double sx, double sy, double sz,
                               double rotation, bool mirrorY, bool mirrorX, bool store);
    // The point steps of the INSERT and BLOCK commands.
    void InsertCurrentSymbol(const TRpoint &point);
    void StoreGroupAsSymbol(const TRpoint &basePoint);
    // The three scale fields at once.
    void SetDefaultScale(double scale);
    // Clicks the open button, as the commands do without a library.
    void ClickOpen();

    bool LibraryOpen() const { return m_library.IsOpen(); }
    const QString &LibraryFile() const { return m_libraryFile; }
    int32_t CurrentSymbol() const { return m_current; }
    int32_t SymbolCount() const { return m_library.Count(); }
    const QStringList &SymbolNames() const { return m_library.Names(); }
    const TSymbolLibrary &Library() const { return m_library; }
    Tcadeng &PreviewEngine() { return *m_preview; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void butt_apriClick();
    void butt_esciClick();
    void scroll_simboliChange(int position);
    void rebuildPreviewSurface();
    void giveBackKeyboard();
    // Caption, fields, scroll bar and preview from the library just read.
    void showLibrary();
    void resetPreview();
    void showCaption(const QString &text);
    // The field's number when it reads and lies in the range, else the last good one.
    double fieldValue(QLineEdit *edit) const;
    void checkField(QLineEdit *edit);
    void setField(QLineEdit *edit, double value, int decimals);

    std::unique_ptr<Ui::Dialogo_simboli> ui;
    int32_t m_background = 0;          // black
    int32_t m_foreground = 0x008080;
    TSymbolLibrary m_library;
    QString m_libraryFile;
    std::unique_ptr<QPainter> m_canvas;
    std::unique_ptr<Tcadeng> m_preview;
    Tcadeng *m_target = nullptr;
    int32_t m_current = -1;
    bool m_scrolling = false;
};

} // namespace kelvast
