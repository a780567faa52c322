#include "survey/forms/Dialogo_Scrivi_Pregeo.h"

#include "ui_Dialogo_Scrivi_Pregeo.h"

#include "foundation/core/mparser.h"
#include "foundation/widgets/FormUtils.h"
#include "survey/forms/FormSupport.h"

#include <QFileInfo>

namespace survey {

TDialogo_Scrivi_Pregeo::TDialogo_Scrivi_Pregeo(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::Dialogo_Scrivi_Pregeo>())
{
    ui->setupUi(this);
    bindHandlers();
    foundation::PrepareForm(this);
    ui->SceltaPregeo->setCurrentIndex(7);
}

TDialogo_Scrivi_Pregeo::~TDialogo_Scrivi_Pregeo() = default;

void TDialogo_Scrivi_Pregeo::bindHandlers()
{
    formsupport::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    formsupport::connectHandler(ui->BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

bool TDialogo_Scrivi_Pregeo::LoadPregeoFile(const QString &file)
{
    m_file = file;
    foundation::TmParser lines;
    QString error;
    // A book still to be made starts empty; "Applica" makes it.
    if (QFileInfo::exists(file) && !lines.LoadFromFile(file, &error)) {
        formsupport::dialogs::showError(this, error);
        return false;
    }
    m_merge.Load(lines);
    if (m_merge.Version() >= 0 && m_merge.Version() <= 8)
        ui->SceltaPregeo->setCurrentIndex(m_merge.Version());
    return true;
}

void TDialogo_Scrivi_Pregeo::MergeRows()
{
    m_rows = m_merge.Merged();
    ui->RichEdit1->setPlainText(m_rows.join(u'\n'));
}

void TDialogo_Scrivi_Pregeo::BitBtn1Click()
{
    // The merged rows themselves are written, whole, through a file put in place at the end:
    // a failed write leaves the old book as it was.
    if (m_file.size() > 1) {
        foundation::TmParser out;
        static_cast<QStringList &>(out) = m_rows;
        QString error;
        if (!out.SaveToFile(m_file, &error)) {
            formsupport::dialogs::showError(this, error);
            return;
        }
    }
    accept();
}

} // namespace survey
