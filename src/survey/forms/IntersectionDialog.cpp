#include "survey/forms/IntersectionDialog.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/core/automation.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "survey/forms/formE_N_Q.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace survey {

using platform::handlers::connectHandler;

namespace {

void cadCheck(std::int32_t status, const char *what)
{
    platform::OleCheck(status, QString::fromLatin1(what));
}

} // namespace

TIntersectionDialog::TIntersectionDialog(QWidget *owner) : QDialog(owner) {}

TIntersectionDialog::~TIntersectionDialog()
{
    // The points book comes back when its dialog goes.
    if (m_book)
        m_book->show();
}

void TIntersectionDialog::FormCreate(int targetRows, int pointRows, bool quotaTargetsFirstRow)
{
    m_targetRows = targetRows;
    m_pointRows = pointRows;
    for (const char *panel : {"Panel2", "Panel3", "Panel4"})
        if (auto *row = findChild<QFrame *>(QString::fromLatin1(panel))) {
            m_rows << row;
            m_palettes << row->palette();
            row->installEventFilter(this);
            for (QLineEdit *e : row->findChildren<QLineEdit *>())
                e->installEventFilter(this);
        }
    m_names = findChild<QComboBox *>(QStringLiteral("ScrollPunto1"));
    for (const char *name : {"E_codice", "E_codice1"})
        if (auto *e = findChild<QLineEdit *>(QString::fromLatin1(name))) {
            m_nameEdits << e;
            connectHandler(e, &QLineEdit::textEdited, this, [e](const QString &t) {
                const int at = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(at);
            });
            connectHandler(e, &QLineEdit::textChanged, this, &TIntersectionDialog::E_codiceChange);
        }
    if (QLineEdit *q = edit(QStringLiteral("quota")); q && quotaTargetsFirstRow)
        q->installEventFilter(this);
    m_add = findChild<QPushButton *>(QStringLiteral("butt_aggiungi"));
    connectHandler(m_names, &QComboBox::activated, this, &TIntersectionDialog::ScrollPunto1Change);
    connectHandler(findChild<QPushButton *>(QStringLiteral("butt_calcola")), &QPushButton::clicked, this,
                   &TIntersectionDialog::butt_calcolaClick);
    connectHandler(m_add, &QPushButton::clicked, this, &TIntersectionDialog::butt_aggiungiClick);
    connectHandler(findChild<QPushButton *>(QStringLiteral("SpeedOk")), &QPushButton::clicked, this, [this] { close(); });
    // Empty fields would not pass their own range check when left.
    for (foundation::TRedit *e : findChildren<foundation::TRedit *>())
        if (e->text().isEmpty())
            e->Setvalore(0);
    setAttribute(Qt::WA_DeleteOnClose);
    drawing::TranslateForm(this);
}

foundation::TRedit *TIntersectionDialog::edit(const QString &name) const
{
    return findChild<foundation::TRedit *>(name);
}

double TIntersectionDialog::value(const QString &name) const
{
    const foundation::TRedit *e = edit(name);
    return e ? foundation::TextToFloat(e->text()) : 0.0;
}

QLabel *TIntersectionDialog::label(const QString &name) const
{
    return findChild<QLabel *>(name);
}

void TIntersectionDialog::showError(const QString &message)
{
    platform::dialogs::showError(this, message);
}

void TIntersectionDialog::Bind(TFormCoord *book)
{
    m_book = book;
    m_group = 0;
    m_target = 0;
    fillNames();
    if (m_names->count() > 0)
        setTarget(1);
}

void TIntersectionDialog::fillNames()
{
    m_names->clear();
    if (!m_book)
        return;
    QStringList names;
    for (int r = 1; r <= m_book->Book().PointCount(); ++r)
        names << m_book->Book().Cell(r, colName);
    m_names->addItems(names);
    m_names->setCurrentIndex(-1);
}

void TIntersectionDialog::setTarget(int target)
{
    m_target = target;
    for (int i = 0; i < m_rows.size(); ++i) {
        QPalette p = m_palettes[i];
        if (i + 1 == target)
            p.setColor(QPalette::Window, QColor(255, 0, 0));
        m_rows[i]->setPalette(p);
    }
}

bool TIntersectionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (watched->parent() == m_rows[i])
                setTarget(i + 1);
        if (watched->objectName() == QLatin1String("quota"))
            setTarget(1);
    } else if (event->type() == QEvent::MouseButtonPress) {
        for (QFrame *row : m_rows)
            if (watched == row)
                if (QLineEdit *first = row->findChild<QLineEdit *>())
                    first->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void TIntersectionDialog::ScrollPunto1Change(int index)
{
    if (!m_book || index < 0 || m_target < 1)
        return;
    if (m_target <= m_pointRows) {
        double E = 0, N = 0, Q = 0;
        m_book->Book().GetPointENQ(index + 1, E, N, Q);
        const QString k = QString::number(m_target);
        edit(QStringLiteral("Edit_E") + k)->Setvalore(E);
        edit(QStringLiteral("Edit_N") + k)->Setvalore(N);
        if (QLabel *l = label(QStringLiteral("Label_P") + k))
            l->setText(QStringLiteral("P") + k + QStringLiteral(":") + m_names->itemText(index));
    }
    setTarget(m_target % m_targetRows + 1);
}

void TIntersectionDialog::butt_calcolaClick()
{
    m_hasResult = false;
    m_results.clear();
    m_add->setEnabled(false);
    if (!Compute())
        return;
    m_hasResult = true;
    draw();
    E_codiceChange();
}

void TIntersectionDialog::E_codiceChange()
{
    bool named = true;
    for (QLineEdit *e : m_nameEdits)
        named = named && !e->text().isEmpty();
    m_add->setEnabled(named && m_hasResult);
}

void TIntersectionDialog::draw()
{
    if (!m_book || !m_book->GetCad())
        return;
    kelvast::IComKelvast &cad = *m_book->GetCad();
    std::int32_t handle = -1, ignored = -1;
    cadCheck(cad.Elimina_Gruppo_entita(m_group > 0 ? m_group : -1), "Elimina_Gruppo_entita");
    cadCheck(cad.Nuovo_Blocco(QStringLiteral("INTERSEZIONE AVANTI"), 0, 18, 0, &handle), "Nuovo_Blocco");
    const TConstruction c = Construction();
    for (const auto &[a, b] : c.base)
        cadCheck(cad.traccia_retta(a.x, a.y, 0, b.x, b.y, 0, 18, 0, &ignored), "traccia_retta");
    for (const auto &[a, b] : c.sights)
        cadCheck(cad.traccia_retta(a.x, a.y, 0, b.x, b.y, 0, 21, 0, &ignored), "traccia_retta");
    for (const foundation::TRpoint &p : c.nodes)
        cadCheck(cad.traccia_Nodo(p.x, p.y, 0, -1, 1.0, 19, 0, &ignored), "traccia_Nodo");
    cadCheck(cad.Fine_Blocco(0, &ignored), "Fine_Blocco");
    if (handle > 0)
        m_group = handle;
}

void TIntersectionDialog::butt_aggiungiClick()
{
    if (!m_hasResult || !m_book)
        return;
    for (const auto &[name, p] : m_results) {
        if (name->text().isEmpty())
            return;
    }
    for (const auto &[name, p] : m_results)
        m_book->AddPoint(name->text(), 0, true, QString(), p.x, p.y, p.z);
    fillNames();
}

} // namespace survey
