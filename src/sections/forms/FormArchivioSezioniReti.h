// The trench template archive window: the trench templates of the project's .SXP file edited
// field by field, drawn in preview, and worked section by section for the quantities of a
// utility-network axis.
#pragma once

#include "sections/core/NetworkQuantities.h"
#include "sections/core/TrenchTemplate.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace Ui {
class FormArchivioSezioniReti;
}

namespace foundation {
class TBigIniFile;
}

namespace kelvast {
class IComKelvast;
}

namespace sections {

class TFormArchivioSezioniReti : public QDialog, public ITrenchTemplates
{
    Q_OBJECT

public:
    explicit TFormArchivioSezioniReti(QWidget *owner = nullptr);
    ~TFormArchivioSezioniReti() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void OpenArchive(const QString &path, bool saveAllowed);
    void SetPreviewMode(bool on) override { m_previewMode = on; }
    bool PreviewMode() const { return m_previewMode; }
    const QString &ArchivePath() const { return m_path; }

    void SelectTemplate(int number) override;
    int CurrentTemplate() const { return m_current; }
    void LoadTemplate(int number);
    // False, after the message, when the file could not be written.
    bool SaveTemplate(int number);
    void LoadDefaults();
    void CopyTemplate(int source, int target);
    // The template as the fields hold it now.
    TTrenchTemplate Template() const;

    void SetQuantityContext(const TTrenchContext &context) override;
    TQuantityItems SectionQuantities() override;
    int TakeErrorFlag() override;
    QString TakeMessages() override;
    bool Uses3DDistances() const override;
    const TTrenchGeometry &Geometry() const { return m_calc.Geometry(); }

    double TrenchBottomLevel() const;
    double ManholeBaseLevel() const;
    double PipeBedLevel() const;

    void Regenerate();
    void DrawTrench();
    std::int64_t PreviewGroup() const { return m_previewGroup; }
    double TextHeight() const { return m_textHeight; }

    // "Applica modifiche".
    void butt_modificaClick();

    // Every way out ends the editing: the template is saved and the CAD input let go.
    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();
    // Saves the template shown, then lets the CAD window go; false when the save failed.
    bool FormClose();
    void ButtCopiaSezioneClick();
    void putTemplate(const TTrenchTemplate &t);
    void setNumberField(int number);
    QWidget *control(int keyIndex) const { return m_controls[static_cast<std::size_t>(keyIndex)]; }

    std::unique_ptr<Ui::FormArchivioSezioniReti> ui;
    std::vector<QWidget *> m_controls;
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_path;
    bool m_saveAllowed = true;
    bool m_previewMode = true;
    int m_current = 0;
    std::int64_t m_previewGroup = 0;
    double m_textHeight = 0.15 * 20.0 / 100.0;
    TTrenchCalculator m_calc;
    TTrenchTemplate m_stored; // what the archive holds for the current template
    TTrenchTemplate m_shown;  // the current template as the fields showed it loaded or saved
    foundation::TBigIniFile *m_store = nullptr; // the store a template switch shares
};

} // namespace sections
