// The separator and column order of a delimited text file, chosen while its lines are shown.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class d_filtroTXT;
}

namespace survey {

class Td_filtroTXT : public QDialog
{
    Q_OBJECT

public:
    explicit Td_filtroTXT(QWidget *owner = nullptr);
    ~Td_filtroTXT() override;

    // Shows the file's lines and proposes the separator of its middle line.
    void LoadFile(const QString &file);
    QChar Separator() const;
    int Order() const;

private:
    void bindHandlers();
    void FormCreate();

    std::unique_ptr<Ui::d_filtroTXT> ui;
};

// False when the dialog was closed without OK.
bool AskTextFilter(const QString &file, QChar &separator, int &order, QWidget *owner = nullptr);

} // namespace survey
