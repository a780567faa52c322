// The text dialog (a window of its own, owned by the command that shows it): a text of one or more lines placed at each point of the TEXT command, or one
// selected text edited by ETEXT.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TDialogo_testo;
}

namespace kelvast {

class TDialogo_testo : public QDialog
{
    Q_OBJECT

public:
    TDialogo_testo(QWidget *owner, Tcadeng *engine);
    ~TDialogo_testo() override;

    // The TEXT command's step: every memo line at the point, one line height apart.
    void PlaceText(const TRpoint &point);
    // The ETEXT command's end: the first selected text edited in the dialog; the selection is
    // emptied afterwards.
    void EditSelectedText();

    // A memo line as stored: tabs widened to the next stop (at least one space), at most 80
    // characters.
    static QString ExpandTabs(const QString &line, int tabWidth);
    const drawing::TEntityRecord &Template() const { return m_template; }

private:
    void bindHandlers();
    void showTemplate();
    QStringList memoLines() const;
    void EditDimChange();
    void EditRotaChange();
    void CheckOpacoClick();
    void Memo_testoChange();
    void Butt_clipboClick();

    std::unique_ptr<Ui::TDialogo_testo> ui;
    Tcadeng *m_engine;
    drawing::TEntityRecord m_template;
};

} // namespace kelvast
