// "Lettura dati da registratore": the data of a survey instrument's field recorder, read from a
// file or captured over the serial port, converted into the own field book by the parser of
// the chosen recorder model.
#pragma once

#include "survey/core/RecorderImport.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class dialogo_rec;
}

namespace survey {

class Tdialogo_rec : public QDialog
{
    Q_OBJECT

public:
    explicit Tdialogo_rec(QWidget *owner = nullptr);
    ~Tdialogo_rec() override;

    // The field book the conversion is saved to; the capture file is its ".$C$".
    void SetFieldBook(const QString &file);
    // 1..24, or -1 when no model is chosen.
    int ModelNumber() const { return m_model; }
    void SetModelNumber(int model);
    const TRecorderLines &OutputLines() const { return m_output; }
    // Writes the output lines (also when empty) to the field book; false, with the reason
    // shown, when the file cannot be written.
    bool SaveFieldBook();
    // "Esci" wrote the converted field book.
    bool BookWritten() const { return m_bookWritten; }
    // What files the written field book into the project, run by "Esci" after the book's write
    // and before the window goes: true when the survey is filed, false when it is refused (told
    // by the filing); a write that fails throws. The book and everything the filing wrote are
    // then put back as they were and the window stays with its conversion.
    using TFiling = std::function<bool()>;
    void SetFiling(TFiling filing) { m_filing = std::move(filing); }
    // "Esci" filed the survey (true also when no filing was given).
    bool Filed() const { return m_filed; }

private:
    void FormCreate();
    void bindHandlers();
    void status(const QString &text);
    void showInput();

    void apri_buttClick();
    void butt_serialeClick();
    void conv_buttClick();
    void esci_buttClick();
    void convertCapture();
    void convert();

    std::unique_ptr<Ui::dialogo_rec> ui;
    bool m_busy = false;
    bool m_serial = false;
    bool m_converted = false;
    bool m_bookWritten = false;
    bool m_filed = false;
    TFiling m_filing;
    int m_model = -1;
    TRecorderLines m_input;
    TRecorderLines m_output;
    QString m_fieldBook;
    QString m_captureFile;
};

// Runs the dialog on the field book; true when it closed after a conversion, the book then
// holding the converted lines (and `filing`, when given, having filed them: see SetFiling).
bool ImportRecorderFile(const QString &fieldBook, QWidget *owner = nullptr, Tdialogo_rec::TFiling filing = {});

} // namespace survey
