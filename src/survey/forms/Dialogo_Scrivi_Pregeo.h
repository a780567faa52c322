// The writing of a cadastral field book: the existing book's rows merged with the project's,
// shown for the user to apply over the book or to drop.
#pragma once

#include "survey/core/PregeoBook.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_Scrivi_Pregeo;
}

namespace survey {

class TDialogo_Scrivi_Pregeo : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_Scrivi_Pregeo(QWidget *owner = nullptr);
    ~TDialogo_Scrivi_Pregeo() override;

    // Sorts the book's rows by what replaces them; false (message shown) when it does not read.
    // A file not there yet is an empty book, made by "Applica".
    bool LoadPregeoFile(const QString &file);
    int Version() const { return m_merge.Version(); }
    TPregeoMerge &Merge() { return m_merge; }
    // The merged rows into the view.
    void MergeRows();
    const QStringList &Rows() const { return m_rows; }

private:
    void bindHandlers();
    void BitBtn1Click();

    std::unique_ptr<Ui::Dialogo_Scrivi_Pregeo> ui;
    TPregeoMerge m_merge;
    QString m_file;
    QStringList m_rows;
};

} // namespace survey
