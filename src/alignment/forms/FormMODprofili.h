// The profile drawing dialog: prepares the longitudinal profile of the axis chosen in the axes
// list (the levels of its sections on every project layer, the grade lines, the terrain-model
// profiles) and draws it on request as a new profile sheet in the CAD window.
#pragma once

#include "alignment/core/ProfileData.h"
#include "alignment/core/ProfileSheet.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;

namespace Ui {
class FormMODprofili;
}

namespace kelvast {
class IComKelvast;
}

namespace alignment {

class TFormMODLIV;

// What "Disegna" calls to draw the sheet; the profile sheet itself unless a test replaces it.
using TProfileSheetDrawer = std::function<void(TProfileSheetInput &input)>;

class TFormMODprofili : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMODprofili(QWidget *owner = nullptr);
    ~TFormMODprofili() override;

    void AttachCad(kelvast::IComKelvast *cad);
    // The main window's "SCELTA STRATO": item i is named after project layer i.
    void SetLayerMenu(QMenu *menu) { m_layerMenu = menu; }
    void SetSheetDrawer(TProfileSheetDrawer drawer) { m_drawSheet = std::move(drawer); }

    void ResetForFile(const QString &polFile, IAxisSections *sections, TFormMODLIV *gradeLines);
    void ReadSettings();
    void PrepareAxis(const TAxisRecord &axis);
    QString LayerName(int i) const;
    void LoadSectionProfiles();
    void BuildDesignProfiles();
    void ListDtmProfiles();
    void ClearProfileLists() { m_data.ClearProfileLists(); }

    const TProfileData &Data() const { return m_data; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    class TProgress;

    void bindHandlers();
    void FormCreate();
    void FormClose();
    void BitBtn1Click();
    void checQuotaMinimaClick();
    void setStatus(const char *text);
    void showStatus(const QString &translated);
    QStringList layerNames() const;
    TProfileSheetInput sheetInput();
    void check(int32_t status, const char *member) const;

    std::unique_ptr<Ui::FormMODprofili> ui;
    std::unique_ptr<TProgress> m_progress;
    kelvast::IComKelvast *m_cad = nullptr;
    QPointer<QMenu> m_layerMenu;
    IAxisSections *m_sections = nullptr;
    QPointer<TFormMODLIV> m_gradeLines;
    TProfileData m_data;
    TProfileSheetDrawer m_drawSheet;
};

} // namespace alignment
