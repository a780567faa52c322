// The modal dialog that asks for two real numbers.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class dlg_input_2reale;
}

namespace foundation {

class TRedit;

class Tdlg_input_2reale : public QDialog
{
    Q_OBJECT

public:
    explicit Tdlg_input_2reale(QWidget *owner = nullptr);
    ~Tdlg_input_2reale() override;

    TRedit *Input_numero1() const;
    TRedit *Input_numero2() const;
    void SetComments(const QString &first, const QString &second);

    // OK is refused while either number field has the keyboard focus, so that the field's range
    // check has run before the numbers are taken; Esc and the close box close it at once.
    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();
    void OKBtnClick();

    std::unique_ptr<Ui::dlg_input_2reale> ui;
};

// Asks for two reals between minimum and maximum with that many decimals: the first belongs
// to comment1 and the first field, the second to comment2 and the second field. With OK both
// are written back and the answer is true; otherwise they stay and the answer is false.
bool AskTwoReals(const QString &caption, const QString &comment1, const QString &comment2, int decimals,
                 double maximum, double minimum, double &first, double &second, QWidget *parent = nullptr);

} // namespace foundation
