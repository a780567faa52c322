/*
 * Keeps one text record as a template and stamps it into the drawing. The constructor fills the
 * template from the engine's current settings, and the edit handlers write each valid change into
 * it as the user types. PlaceText turns the memo into one record per line, reusing the template
 * and moving its insertion point from line to line. EditSelectedText overwrites the template with
 * a selected record, runs the dialog on it and hands the result back to the engine. The engine is
 * borrowed through a raw pointer and must outlive the dialog.
 */
#include "cadserver/window/D_testo.h"

#include "foundation/core/mie_routine.h"
#include "ui_D_testo.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cmath>

namespace kelvast {

using drawing::TEntityRecord;
using platform::handlers::connectHandler;

namespace {

bool readNumber(const QString &text, double &value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

TDialogo_testo::TDialogo_testo(QWidget *owner, Tcadeng *engine)
    : QDialog(owner), ui(std::make_unique<Ui::TDialogo_testo>()), m_engine(engine)
{
    ui->setupUi(this);
    //setWindowFlag(Qt::WindowStaysOnTopHint);
    m_template.setType(drawing::etText);
    // Layer and height are copied once, so a later change in the engine does not reach this
    // template.
    m_template.setLayer(engine->CurrentLayer);
    m_template.setTextHeight(engine->DefaultTextHeight);
    m_template.setTextAngle(0);
    m_template.setByteAt(TEntityRecord::kOffTextOpaque, 0);
    ui->Memo_testo->setTabStopDistance(ui->Memo_testo->fontMetrics().horizontalAdvance(u' ') * 8);
    showTemplate();
    bindHandlers();
    drawing::TranslateForm(this);
}

TDialogo_testo::~TDialogo_testo() = default;

void TDialogo_testo::bindHandlers()
{
    // textEdited fires for typing only, not for setText, so what showTemplate writes does not come
    // back as an edit.
    connectHandler(ui->EditDim, &QLineEdit::textEdited, this, &TDialogo_testo::EditDimChange);
    connectHandler(ui->EditRota, &QLineEdit::textEdited, this, &TDialogo_testo::EditRotaChange);
    connectHandler(ui->CheckOpaco, &QCheckBox::clicked, this, &TDialogo_testo::CheckOpacoClick);
    connectHandler(ui->Memo_testo, &QPlainTextEdit::textChanged, this, &TDialogo_testo::Memo_testoChange);
    connectHandler(ui->Butt_clipbo, &QPushButton::clicked, this, &TDialogo_testo::Butt_clipboClick);
    connectHandler(ui->OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    connectHandler(ui->CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

void TDialogo_testo::showTemplate()
{
    ui->EditDim->setText(foundation::FloatToTextN(6, m_template.textHeight()));
    ui->EditRota->setText(foundation::FloatToTextN(6, m_template.textAngle()));
    ui->CheckOpaco->setChecked(m_template.byteAt(TEntityRecord::kOffTextOpaque) != 0);
}

void TDialogo_testo::EditDimChange()
{
    double v = 0;
    if (readNumber(ui->EditDim->text(), v))
        m_template.setTextHeight(v);
}

void TDialogo_testo::EditRotaChange()
{
    double v = 0;
    if (readNumber(ui->EditRota->text(), v))
        m_template.setTextAngle(v);
}

void TDialogo_testo::CheckOpacoClick()
{
    m_template.setByteAt(TEntityRecord::kOffTextOpaque, ui->CheckOpaco->isChecked() ? 1 : 0);
}

void TDialogo_testo::Memo_testoChange()
{
    const QStringList lines = memoLines();
    // Only the first memo line is kept here, which is what EditSelectedText stores; PlaceText sets
    // the text anew for each line.
    m_template.setText(lines.isEmpty() ? QString() : lines.first().left(TEntityRecord::kTextRoom));
}

void TDialogo_testo::Butt_clipboClick()
{
    ui->Memo_testo->insertPlainText(QGuiApplication::clipboard()->text());
}

QStringList TDialogo_testo::memoLines() const
{
    QString text = ui->Memo_testo->toPlainText();
    // split would turn an empty text into one empty line, and PlaceText would then add a record
    // for an empty memo.
    if (text.isEmpty())
        return {};
    // A last line break opens no further line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// The n-th tab of a line aims at column tabWidth * n. With width 8, "ab" and a tab get 6 spaces,
// so the next character stands at column 8; after ten characters the first tab is already past its
// stop and gives one space.
QString TDialogo_testo::ExpandTabs(const QString &line, int tabWidth)
{
    QString out;
    int tabs = 0;
    for (const QChar c : line) {
        if (out.size() >= TEntityRecord::kTextRoom)
            break;
        if (c == u'\t') {
            ++tabs;
            const qsizetype spaces = std::max<qsizetype>(1, qsizetype(tabWidth) * tabs - out.size());
            out += QString(std::min<qsizetype>(spaces, TEntityRecord::kTextRoom - out.size()), u' ');
        } else {
            out += c;
        }
    }
    return out;
}

// An empty memo adds nothing. Several lines are enclosed in a group, so the head must come before
// the first record and the end after the last.
void TDialogo_testo::PlaceText(const TRpoint &point)
{
    const QStringList lines = memoLines();
    m_template.setP1(point);
    const bool group = lines.size() > 1;
    if (group)
        m_engine->AddGroupHead(QStringLiteral("MEMO_TESTO"), 0, true, TGroupAttributes{}, m_template.layer());
    const double angle = m_template.textAngle() * M_PI / 180.0;
    for (const QString &line : lines) {
        m_template.setText(ExpandTabs(line, ui->Spin_tab->value()));
        const double h = m_engine->TextExtentWorld(m_template.text(), m_template.textHeight()).y();
        // The step is perpendicular to the baseline and is subtracted. At 0 degrees it is (0, h)
        // and the next line goes down by h; at 90 degrees it is (-h, 0) and the next line goes to
        // the right.
        const TRpoint step{-h * std::sin(angle), h * std::cos(angle), 0};
        m_engine->AddRecord(m_template, true);
        const TRpoint at = m_template.p1();
        m_template.setP1(TRpoint{at.x - step.x, at.y - step.y, at.z - step.z});
        m_engine->DefaultTextHeight = m_template.textHeight();
    }
    if (group)
        m_engine->AddGroupEnd(true);
}

void TDialogo_testo::EditSelectedText()
{
    Tcadeng &e = *m_engine;
    // Selection[0] holds the count and the record indices start at 1, hence the loop from 1 to n
    // inclusive.
    const int32_t n = e.Selection.empty() ? 0 : e.Selection[0];
    int32_t index = -1;
    for (int32_t k = 1; k <= n && index < 0; ++k) {
        const TEntityRecord *r = e.Entities ? e.Entities->RecordAt(e.Selection[static_cast<size_t>(k)]) : nullptr;
        if (r && r->type() == drawing::etText)
            index = e.Selection[static_cast<size_t>(k)];
    }
    if (index >= 0) {
        // A copy, because the erase needs the old values while the template is edited and then
        // written to the same index.
        const TEntityRecord old = *e.Entities->RecordAt(index);
        m_template = old;
        // This fires textChanged, so Memo_testoChange sets the template's text again from the
        // first line.
        ui->Memo_testo->setPlainText(old.text());
        showTemplate();
        if (platform::dialogs::execDialog(*this) == QDialog::Accepted) {
            e.EraseRecord(old, index, false);
            e.UpdateRecord(m_template, index);
            e.AddRecord(m_template, false);
        }
    }
    // Runs after a cancel and when no text was found too.
    e.EmptySelection();
}

} // namespace kelvast
