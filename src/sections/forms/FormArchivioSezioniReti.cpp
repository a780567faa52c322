/*
 * Edits numbered trench templates of an archive, draws the one shown and computes its quantities.
 * The fields are the working copy: putTemplate() fills them and Template() reads them back.
 * SelectTemplate() drives a switch: it saves the template left if needed, loads the next one and
 * calls Regenerate(), which feeds m_calc and then the CAD. OpenArchive() comes before any
 * selection. m_previewMode decides whether a drawing replaces the preview group or is drawn with
 * its list of quantities.
 */
#include "sections/forms/FormArchivioSezioniReti.h"
#include "ui_FormArchivioSezioniReti.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "sections/forms/SectionsCad.h"
#include "sections/forms/TemplateWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <algorithm>

namespace sections {

using drawing::TranslateText;

TFormArchivioSezioniReti::TFormArchivioSezioniReti(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::FormArchivioSezioniReti>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFormArchivioSezioniReti::~TFormArchivioSezioniReti() = default;

void TFormArchivioSezioniReti::bindHandlers()
{
    BindTemplateControls(this, ui->SPin_sezioni, ui->butt_modifica, ui->ButtCopiaSezione, [this](int n) { SelectTemplate(n); },
                         [this] { butt_modificaClick(); }, [this] { ButtCopiaSezioneClick(); });
}

void TFormArchivioSezioniReti::FormCreate()
{
    m_controls.assign(kTrenchKeyCount, nullptr);
    // Widgets are looked up by object name once, since Template() runs often. A key with an empty
    // controlName keeps a null entry; a name that finds no widget stops a debug build here.
    for (int i = 0; i < kTrenchKeyCount; ++i) {
        const TTrenchKey &k = TrenchKeys()[static_cast<std::size_t>(i)];
        if (*k.controlName)
            m_controls[static_cast<std::size_t>(i)] = findChild<QWidget *>(QString::fromLatin1(k.controlName));
        Q_ASSERT_X(!*k.controlName || m_controls[static_cast<std::size_t>(i)], "TFormArchivioSezioniReti", k.controlName);
    }
    PrepareTemplateWindow(this, QStringLiteral("Sezioni tipo scavo reti tecnologiche"));
    // Needs m_controls filled by the loop above, because putTemplate() writes through it.
    putTemplate(TTrenchTemplate::NewTemplate());
    OpenArchive(QString(), true);
}

void TFormArchivioSezioniReti::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        foundation::CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
}

void TFormArchivioSezioniReti::OpenArchive(const QString &path, bool saveAllowed)
{
    m_calc.TakeErrorFlag();
    // The old group is forgotten, not erased: with 0 here the next preview passes -1 instead of a
    // group number.
    m_previewGroup = 0;
    m_saveAllowed = saveAllowed;
    m_path = path;
    // Each opening goes back to preview, so a caller that works section by section has to call
    // SetPreviewMode(false) afterwards.
    m_previewMode = true;
    SetQuantityContext(TTrenchContext{});
    // Another archive: nothing of the one before is current.
    m_current = 0;
    // Zero only marks that no template is current. The fields keep their contents, and nothing is
    // read, saved or drawn.
    SelectTemplate(0);
}

void TFormArchivioSezioniReti::SetQuantityContext(const TTrenchContext &context)
{
    m_calc.SetContext(context);
}

void TFormArchivioSezioniReti::setNumberField(int number)
{
    // Without the blocker, setting the number from code would come back as a selection made by the
    // user.
    const QSignalBlocker quiet(ui->SPin_sezioni);
    ui->SPin_sezioni->setValue(number);
}

void TFormArchivioSezioniReti::SelectTemplate(int number)
{
    if (number <= 0) {
        m_current = number;
        return;
    }
    // Another number chosen by the user: a template changed since it was loaded or saved is
    // asked about first (see LetTemplateGo). Worked section by section (no preview), the
    // template left is saved as it always was.
    bool answered = false;
    if (m_current > 0 && number != m_current && m_saveAllowed && m_previewMode && !m_path.isEmpty() && isVisible()) {
        const ETemplateLeft left = LetTemplateGo(
            this, [this] { return Template() != m_shown; },
            [this] {
                // This write comes before the shared store is made below, so that store starts
                // from a file that already holds the change.
                const TTrenchTemplate t = Template();
                WriteTemplateArchiveOrRaise(nullptr, m_path, [&t, this](foundation::TBigIniFile &ini) { t.Write(ini, m_current); });
                m_stored = m_shown = t;
            },
            [this] { setNumberField(m_current); });
        if (left == ETemplateLeft::Kept)
            return;
        // Once the question is settled, the save further down is skipped, whatever the choice was.
        answered = left == ETemplateLeft::Answered;
    }
    // One store for the template left and the one shown next.
    std::unique_ptr<foundation::TBigIniFile> store;
    // Choosing the current number again opens no store: LoadTemplate() returns at once and the
    // template is only drawn anew.
    if (!m_path.isEmpty() && number != m_current)
        store = std::make_unique<foundation::TBigIniFile>(m_path);
    // Declared after store and so destroyed before it: m_store is put back on every way out and
    // does not point to a store that is gone.
    const QScopedValueRollback<foundation::TBigIniFile *> shared(m_store, store.get());
    // After a failed save the old number returns to the field, and what the user typed stays on
    // screen.
    if (m_current > 0 && !answered && !SaveTemplate(m_current)) {
        setNumberField(m_current);
        return;
    }
    if (m_previewMode && m_saveAllowed && m_cad)
        foundation::CadCheck(m_cad, m_cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))),
                             QStringLiteral("Nuovo_disegno"));
    LoadTemplate(number);
    if (store)
        store->DiscardChanges();
    Regenerate();
    setNumberField(number);
    ui->LabelSezione->setText(TranslateText(QStringLiteral("Sezione")) + QStringLiteral(" n: "));
}

void TFormArchivioSezioniReti::LoadTemplate(int number)
{
    // The current number is not loaded again. This is why OpenArchive() sets m_current to 0:
    // template 1 of the new archive would otherwise be taken for the one already shown.
    if (number <= 0 || number == m_current)
        return;
    const bool exists = ReadTemplateArchive(m_store, m_path, [&](foundation::TBigIniFile &ini) {
        if (!TTrenchTemplate::Exists(ini, number))
            return false;
        m_stored = TTrenchTemplate::Read(ini, number);
        putTemplate(m_stored);
        return true;
    });
    if (!exists) {
        // Not in the archive: the first save writes it.
        m_stored = TTrenchTemplate();
        LoadDefaults();
        if (m_saveAllowed)
            TellNewTemplate(this);
    }
    m_current = number;
    // Read back from the fields, not copied from m_stored: Template() brings numbers into their
    // range, so the two can differ. Such a difference must not raise the save question, though
    // SaveTemplate(), which compares with m_stored, will still write it.
    m_shown = Template();
}

// True means that the caller may go on, which includes the cases with nothing to save: no valid
// number, saving not allowed, or no path.
bool TFormArchivioSezioniReti::SaveTemplate(int number)
{
    if (number <= 0 || !m_saveAllowed || m_path.isEmpty())
        return true;
    const TTrenchTemplate t = Template();
    // Only a template that changed is written: a run over many sections reads the archive only.
    if (number == m_current && t == m_stored)
        return true;
    if (!WriteTemplateArchive(this, m_store, m_path, [&](foundation::TBigIniFile &ini) { t.Write(ini, number); }))
        return false;
    // Saving under another number leaves both reference copies alone, because they describe the
    // current template.
    if (number == m_current)
        m_stored = m_shown = t;
    return true;
}

void TFormArchivioSezioniReti::LoadDefaults()
{
    putTemplate(TTrenchTemplate::NewTemplate());
}

// A source that the archive does not hold gives the values of a new template. The source is read
// from the file and not from the fields, so copying the current number onto itself brings back its
// stored values.
void TFormArchivioSezioniReti::CopyTemplate(int source, int target)
{
    if (source <= 0 || target <= 0)
        return;
    // The source as stored, into the fields; the target number stays current and is saved.
    TTrenchTemplate copy = TTrenchTemplate::NewTemplate();
    if (!m_path.isEmpty()) {
        foundation::TBigIniFile ini(m_path);
        if (TTrenchTemplate::Exists(ini, source))
            copy = TTrenchTemplate::Read(ini, source);
        ini.DiscardChanges();
    }
    putTemplate(copy);
    m_current = target;
    SaveTemplate(target);
    if (m_previewMode)
        Regenerate();
}

void TFormArchivioSezioniReti::ButtCopiaSezioneClick()
{
    const int source = ui->idsezcopia->value();
    if (!AskCopyTemplate(this, source))
        return;
    CopyTemplate(source, m_current);
}

void TFormArchivioSezioniReti::putTemplate(const TTrenchTemplate &t)
{
    // Entry 0 has no part in the fields; Template() sets it to 1.0 itself. The casts below rest on
    // the table: a Real key must belong to a TRedit, an Int key to a QComboBox, and so on. A wrong
    // kind is not noticed here.
    for (int i = 1; i < kTrenchKeyCount; ++i) {
        QWidget *w = control(i);
        switch (TrenchKeys()[static_cast<std::size_t>(i)].kind) {
        case ETrenchKeyKind::Real:
            static_cast<foundation::TRedit *>(w)->Setvalore(t.Value(i));
            break;
        case ETrenchKeyKind::Flag:
            static_cast<QCheckBox *>(w)->setChecked(t.Value(i) != 0.0);
            break;
        case ETrenchKeyKind::Int:
            static_cast<QComboBox *>(w)->setCurrentIndex(static_cast<int>(t.Value(i)));
            break;
        case ETrenchKeyKind::Text:
        case ETrenchKeyKind::Code:
            static_cast<QLineEdit *>(w)->setText(t.Text(i));
            break;
        }
    }
}

TTrenchTemplate TFormArchivioSezioniReti::Template() const
{
    TTrenchTemplate t;
    t.SetValue(0, 1.0);
    for (int i = 1; i < kTrenchKeyCount; ++i) {
        const TTrenchKey &k = TrenchKeys()[static_cast<std::size_t>(i)];
        QWidget *w = control(i);
        switch (k.kind) {
        case ETrenchKeyKind::Real: {
            // What the field shows; a value not yet checked by the field is brought into range.
            bool ok = false;
            double v = static_cast<foundation::TRedit *>(w)->text().trimmed().toDouble(&ok);
            // For a range of 0.5 to 5, the text "7" gives 5, while an empty or unreadable text
            // gives 0.5.
            if (!ok)
                v = k.minVal;
            t.SetValue(i, std::clamp(v, k.minVal, k.maxVal));
            break;
        }
        case ETrenchKeyKind::Flag:
            t.SetValue(i, static_cast<QCheckBox *>(w)->isChecked() ? 1.0 : 0.0);
            break;
        case ETrenchKeyKind::Int:
            // A combo without a selection has index -1, which is stored as 0.
            t.SetValue(i, std::max(0, static_cast<QComboBox *>(w)->currentIndex()));
            break;
        case ETrenchKeyKind::Text:
        case ETrenchKeyKind::Code:
            t.SetText(i, static_cast<QLineEdit *>(w)->text());
            break;
        }
    }
    return t;
}

bool TFormArchivioSezioniReti::Uses3DDistances() const
{
    return ui->ChecDistVolumi3D->isChecked();
}

TQuantityItems TFormArchivioSezioniReti::SectionQuantities()
{
    // The fields are read again, so the quantities follow what the window holds now. The context
    // is the one last set: OpenArchive() resets it to an empty one, so a caller sets its own after
    // opening.
    m_calc.SetTemplate(Template());
    return m_calc.SectionQuantities();
}

int TFormArchivioSezioniReti::TakeErrorFlag()
{
    return m_calc.TakeErrorFlag();
}

QString TFormArchivioSezioniReti::TakeMessages()
{
    return m_calc.TakeMessages();
}

double TFormArchivioSezioniReti::TrenchBottomLevel() const
{
    // The qualifier picks the free function; the bare name would find this method. The fields are
    // read anew for each level.
    return sections::TrenchBottomLevel(Template(), m_calc.Context().projectLevel);
}

double TFormArchivioSezioniReti::ManholeBaseLevel() const
{
    return sections::ManholeBaseLevel(Template(), m_calc.Context().projectLevel);
}

double TFormArchivioSezioniReti::PipeBedLevel() const
{
    return sections::PipeBedLevel(Template(), m_calc.Context().projectLevel);
}

// Computes the geometry from the fields and draws it. If Compute() fails, DrawTrench() is not
// reached, and so the preview group drawn before is not erased.
void TFormArchivioSezioniReti::Regenerate()
{
    if (m_current <= 0) {
        m_calc.SetMessage(TranslateText(QStringLiteral("Numero sezione non valido")));
        return;
    }
    m_calc.SetMessage(QString());
    const TTrenchTemplate t = Template();
    m_calc.SetTemplate(t);
    if (m_previewMode) {
        // In preview there is no real section, so the ground and project levels are worked out
        // from the template and the rest of the context is kept. This has to happen before
        // Compute(), which uses the context.
        TTrenchContext c = m_calc.Context();
        TrenchPreviewLevels(t, c.groundLevel, c.projectLevel);
        m_calc.SetContext(std::move(c));
    }
    if (m_calc.Compute())
        DrawTrench();
}

void TFormArchivioSezioniReti::DrawTrench()
{
    if (!m_cad)
        return;
    const bool preview = m_previewMode;
    const int mode = preview ? 0 : 2;
    foundation::CadCheck(m_cad, m_cad->put_StringaComandi(QString()), QStringLiteral("put_StringaComandi"));
    int32_t group = 0;
    if (preview) {
        // The group of the last preview goes before a new one is opened; when no number is known,
        // -1 is passed.
        foundation::CadCheck(m_cad, m_cad->Elimina_Gruppo_entita(m_previewGroup > 0 ? static_cast<int32_t>(m_previewGroup) : -1),
                             QStringLiteral("Elimina_Gruppo_entita"));
        m_previewGroup = 0;
        foundation::CadCheck(m_cad, m_cad->Nuovo_Blocco(QStringLiteral("SEZIONETIPORETE_TOPOG"), 0, 12, 0, &group),
                             QStringLiteral("Nuovo_Blocco"));
    }
    TQuantityItems items;
    if (!preview) {
        // The list of quantities beside the drawing, from the geometry just computed.
        TTrenchCalculator list = m_calc;
        items = list.SectionQuantities();
    }
    const std::vector<TDrawItem> drawing = sections::DrawTrench(Template(), m_calc.Geometry(), items, preview, m_textHeight);
    if (preview) {
        // The group is closed whatever call of the drawing fails.
        try {
            ReplayItems(m_cad, drawing, mode);
        } catch (...) {
            int32_t closed = 0;
            // The result is left unchecked here, so that the exception already under way is the
            // one that goes on.
            m_cad->Fine_Blocco(0, &closed);
            throw;
        }
        int32_t closed = 0;
        foundation::CadCheck(m_cad, m_cad->Fine_Blocco(0, &closed), QStringLiteral("Fine_Blocco"));
        if (group > 0)
            m_previewGroup = group;
        foundation::CadCheck(m_cad, m_cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
    } else {
        ReplayItems(m_cad, drawing, mode);
    }
}

void TFormArchivioSezioniReti::butt_modificaClick()
{
    Regenerate();
    // In preview the window stays open for further editing. Otherwise accept() leads through
    // done() to FormClose(), which saves the template.
    if (!m_previewMode && isVisible())
        accept();
}

void TFormArchivioSezioniReti::done(int result)
{
    // A template that could not be written (told in its box) keeps the window open with it.
    if (!FormClose() && isVisible())
        return;
    QDialog::done(result);
}

bool TFormArchivioSezioniReti::FormClose()
{
    // The save comes first: when it fails the window may stay open, and then it still needs the
    // CAD.
    if (!SaveTemplate(m_current))
        return false;
    ReleaseTemplateCad(m_cad);
    return true;
}

} // namespace sections
