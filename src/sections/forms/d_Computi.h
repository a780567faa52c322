// The quantities of a project by price-list code: the codes to show are ticked in a list and
// their lines go to the text window.
#pragma once

#include "sections/core/QuantityBill.h"

#include <QDialog>
#include <memory>

class QTextEdit;

namespace Ui {
class d_Computi;
}

namespace sections {

class TDialogoComputi : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoComputi(QWidget *owner = nullptr);
    ~TDialogoComputi() override;

    TQuantitiesFile &File() { return m_file; }
    void SetProjectFile(const QString &path) { m_file.SetProjectFile(path); }
    void ClearFile() { m_file.ClearFile(); }
    bool OpenFile(QString *error = nullptr) { return m_file.OpenFile(error); }
    bool CloseFile(QString *error = nullptr) { return m_file.CloseFile(error); }
    void AddQuantityLine(const QString &code, const QString &line) { m_file.AddQuantityLine(code, line); }
    QString QuantityLines(const QString &code) const { return m_file.QuantityLines(code); }
    QStringList SectionNames() const { return m_file.SectionNames(); }
    // Every code, unticked, in the list; the dialog shown modally.
    void ChooseCodes();
    // The ticked codes' sections into the editor, in list order.
    void ShowSelected(QTextEdit &editor);

private:
    void bindHandlers();
    void FormCreate();

    std::unique_ptr<Ui::d_Computi> ui;
    TQuantitiesFile m_file;
};

} // namespace sections
