// The modal dialog that asks for one real number.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class dlg_input_reale;
}

namespace foundation {

class TRedit;

class Tdlg_input_reale : public QDialog
{
    Q_OBJECT

public:
    explicit Tdlg_input_reale(QWidget *owner = nullptr);
    ~Tdlg_input_reale() override;

    TRedit *Input_numero() const;
    void SetComment(const QString &comment);

    // OK is refused while the number field has the keyboard focus, so that the field's range
    // check has run before the number is taken; Esc and the close box close it at once.
    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();
    void OKBtnClick();

    std::unique_ptr<Ui::dlg_input_reale> ui;
};

// Asks for a real number between minimum and maximum with that many decimals. The default is
// shown first (when it lies in the range) and returned unless the dialog is closed with OK.
double AskReal(const QString &comment, int decimals, double maximum, double minimum, double defaultValue,
               QWidget *parent = nullptr);
// The same, telling whether the dialog closed with OK: only then is `value` (shown first)
// replaced by the number typed.
bool TryAskReal(const QString &comment, int decimals, double maximum, double minimum, double &value,
                QWidget *parent = nullptr);

} // namespace foundation
