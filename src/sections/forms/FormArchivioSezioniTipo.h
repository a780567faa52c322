// The road template archive window: the templates of the project's .SXP file shown and edited
// field by field, and the object through which the rest of the program reaches the current
// template.
#pragma once

#include "sections/core/RoadTemplate.h"

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class FormArchivioSezioniTipo;
}

namespace kelvast {
class IComKelvast;
}

namespace sections {

class TFormArchivioSezioniTipo : public QDialog
{
    Q_OBJECT

public:
    explicit TFormArchivioSezioniTipo(QWidget *owner = nullptr);
    ~TFormArchivioSezioniTipo() override;

    void AttachCad(kelvast::IComKelvast *cad);
    // Binds the window to an archive file (empty: to none) and forgets the current template.
    void OpenArchive(const QString &path, bool saveAllowed);
    void SetPreviewMode(bool on) { m_previewMode = on; }
    bool PreviewMode() const { return m_previewMode; }
    // The name column of the axes list, its heading first; nullptr empties the list.
    void SetAxisList(const QStringList *names);
    void SelectAxisByName(const QString &name);

    void SelectTemplate(int number);
    int CurrentTemplate() const { return m_current; }
    // Shows the number in the number field without selecting it again.
    void SetNumberField(int number);
    void LoadTemplate(int number);
    // False when the file could not be written (the user has been told; the fields keep
    // what they show).
    bool SaveTemplate(int number);
    void LoadAxisDefaults();
    void CopyTemplate(int source, int target);

    // The template as the fields hold it now.
    TRoadTemplate Template() const;
    bool Crowned() const { return m_crowned; }
    const TQuantityItems &PriceItems() const { return m_priceItems; }
    const QString &ArchivePath() const { return m_path; }
    double HatchStep() const { return m_hatchStep; }

    // Fits the current template on the mount context's ground.
    void GenerateSection();

    // "Applica modifiche".
    void butt_modificaClick();

    // Every way out (close box, Esc, OK of a mounting) ends the editing: the template is saved
    // and the symbol window hidden.
    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormClose();

    void putTemplate(const TRoadTemplate &t);
    void ButtCopiaSezioneClick();
    void butt_carr_defaultClick();
    void Butt_CatalogoPavimentazioneClick();
    void PaginesezionitipoChange(int page);
    void ToolButton7Click();
    void ToolButton8Click();
    void Button1Click();
    void ListaBlocchiSelectCell(int col);
    void updatePavementTotal();
    void showSymbolWindow(bool on);
    void setNumberLabel(int number);
    bool blocksPageShown() const;

    std::unique_ptr<Ui::FormArchivioSezioniTipo> ui;
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_path;
    bool m_saveAllowed = true;
    bool m_previewMode = true;
    bool m_crowned = false;
    int m_current = 0;
    double m_hatchStep = 0.1;
    TQuantityItems m_priceItems;
};

} // namespace sections
