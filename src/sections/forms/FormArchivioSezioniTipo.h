// The road template archive window: the templates of the project's .SXP file shown and edited
// field by field, and the object through which the rest of the program reaches the current
// template.
#pragma once

#include "foundation/core/ListSezione.h"
#include "sections/core/RoadTemplate.h"
#include "sections/core/SectionRoadData.h"
#include "sections/core/TemplateFitting.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <memory>

namespace Ui {
class FormArchivioSezioniTipo;
}

namespace foundation {
class TBigIniFile;
}

namespace kelvast {
class IComKelvast;
}

namespace sections {

class TSectionGenerator;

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
    // SaveTemplate of the template shown, unless the archive holds it as it is shown.
    bool SaveTemplateIfChanged();
    void LoadAxisDefaults();
    void CopyTemplate(int source, int target);

    // The template as the fields hold it now.
    TRoadTemplate Template() const;
    bool Crowned() const { return m_crowned; }
    const TQuantityItems &PriceItems() const { return m_priceItems; }
    const QString &ArchivePath() const { return m_path; }
    double HatchStep() const { return m_hatchStep; }

    // Fits the current template on the mount context's ground through the section generator
    // and draws it when every side succeeded; the report waits for TakeMessages.
    void GenerateSection();
    const QString &GenerationReport() const { return m_report; }
    // Whether the last generation since the mount context was set fitted every side.
    bool Generated() const { return m_generatedOk; }
    // Preview mode only: the flat preview ground with the preview road data (crossfalls 2.5 %
    // outwards, both -2.5 % on a crowned template, margins on, nothing else) as mount context.
    void SetPreviewContext();
    // The project level at the axis that makes the page shown fit its kind of section.
    void SetPreviewAxisLevel();

    // --- mounting --------------------------------------------------------------------------
    // The section to fit: its ground (copied; none: no ground), road data, record and the
    // project level at the axis.
    void SetMountContext(const foundation::TlistSezione *ground, const TSectionRoadData &road,
                         const foundation::TSectionRecord &record, double projectAxisLevel);
    // With a target: the road and wall data out, the target emptied and filled with the
    // generated points named "1", "2", ...; without one nothing is copied.
    void TakeMountResult(foundation::TlistSezione *target, TSectionRoadData &road, TSectionWallData &walls) const;
    QString TakeMessages();
    foundation::TlistSezione &GeneratedLayer() { return m_generated; }
    const foundation::TlistSezione &GroundLayer() const { return m_ground; }
    TSectionRoadData &RoadData() { return m_road; }
    TSectionWallData &WallData() { return m_walls; }
    double ProjectAxisLevel() const { return m_projectAxisLevel; }
    // The template as the fields hold it now, with the mount context and the generated layer.
    TTemplateFitting Fitting() const;
    // The template parts of the last generation: a group of their own in preview mode (the one
    // drawn before is deleted), recorded in the server's drawing script when mounting.
    void DrawTemplate();
    std::int64_t PreviewGroup() const { return m_previewGroup; }
    void DrawMedian(int mode);
    void DrawServiceBlocks(int mode);
    double FillImprovementWidth(double leftWidth, double rightWidth) const
    {
        return Fitting().FillImprovementWidth(leftWidth, rightWidth);
    }
    double CutImprovementWidth(double leftWidth, double rightWidth) const
    {
        return Fitting().CutImprovementWidth(leftWidth, rightWidth);
    }
    TWallGeometry WallGeometry(bool left) const { return Fitting().WallGeometry(left); }
    // The bill items of the current template for the section of the mount context, whose
    // project layer runs from leftEdge to rightEdge (signed offsets).
    void QuantityFormulas(TQuantityItems &items, double leftEdge, double rightEdge) const;

    // "Applica modifiche".
    void butt_modificaClick();

    // Every way out (close box, Esc, OK of a mounting) ends the editing: the template is saved
    // and the symbol window hidden.
    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();
    // Saves the template shown, then lets the CAD window go; false when the save failed.
    bool FormClose();
    // The template shown as it was loaded or last saved, and whether the fields changed since.
    void markTemplateStored();
    bool templateChanged() const;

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
    QWidget *control(int keyIndex) const;

    std::unique_ptr<Ui::FormArchivioSezioniTipo> ui;
    std::vector<QWidget *> m_controls; // by key index; null for keys without a control
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_path;
    bool m_saveAllowed = true;
    bool m_previewMode = true;
    bool m_crowned = false;
    int m_current = 0;
    double m_hatchStep = 0.1;
    TQuantityItems m_priceItems;
    foundation::TlistSezione m_ground;
    bool m_hasGround = false;
    bool m_generatedOk = false;
    std::unique_ptr<TSectionGenerator> m_generator;
    std::array<std::vector<foundation::TRpoint2D>, 2> m_backfill;
    foundation::TlistSezione m_preview;
    foundation::TlistSezione m_generated;
    TSectionRoadData m_road;
    TSectionWallData m_walls;
    foundation::TSectionRecord m_record;
    double m_projectAxisLevel = 0.0;
    QString m_report;
    std::int64_t m_previewGroup = 0;
    foundation::TBigIniFile *m_store = nullptr; // the store a template switch shares
    QStringList m_storedTexts;                  // the template shown, as loaded or saved
    bool m_storedOnFile = false;                // ... and the archive holds it so
};

} // namespace sections
