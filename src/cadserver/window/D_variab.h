// The environment-variables grid: drawing settings as numbered name/value rows, read back with
// their type and range; every invalid row reports its own error and keeps its setting.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class Dialogovariabili;
}

namespace foundation {
class TStringGrid;
}

namespace kelvast {

class TDialogovariabili : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogovariabili(QWidget *owner = nullptr);
    ~TDialogovariabili() override;

    foundation::TStringGrid *Grid() const;

    void SetRealRow(const QString &name, int row, double value);
    void SetIntegerRow(int32_t value, const QString &name, int row);
    void SetBooleanRow(bool flag, const QString &name, int row);
    // A row of free text (a folder): read back trimmed, always valid.
    void SetTextRow(const QString &name, int row, const QString &text);
    QString GetTextRow(int row) const;
    // Each stores the value and answers true when the row is valid; otherwise it shows the row's
    // error and answers false, leaving the value as it was.
    bool GetRealRow(double &value, int row, double minimum, double maximum);
    bool GetIntegerRow(int32_t &value, int32_t minimum, int32_t maximum, int row);
    bool GetBooleanRow(bool &flag, int row);
    // Kind 1: not a number or out of range; kind 2: not a yes/no answer.
    void ShowRowError(int kind, int row);

private:
    void bindHandlers();
    void FormCreate();
    void setNameCell(int row, const QString &name);

    std::unique_ptr<Ui::Dialogovariabili> ui;
};

} // namespace kelvast
