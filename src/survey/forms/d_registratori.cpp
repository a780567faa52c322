#include "survey/forms/d_registratori.h"

#include "ui_d_registratori.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/U_Stato_form.h"
#include "platform/core/fileset.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "survey/core/RecorderImport.h"
#include "survey/forms/ImportLinesBox.h"
#include "survey/forms/d_TipiWild.h"
#include "survey/forms/d_porte.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <map>

Q_LOGGING_CATEGORY(lcRecorders, "terravox.recorders", QtInfoMsg)

namespace survey {

namespace dialogs = platform::dialogs;

namespace {

constexpr qsizetype InputViewLimit = 1000000;

QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// What the conversion read: set-ups, readings and the lines left out with their reasons.
QString countsText(const TRecorderCounts &counts, const foundation::TLineAccount &account)
{
    QString text = tx("Stazioni") + QStringLiteral(": ") + QString::number(counts.stations) + QStringLiteral(", ") + tx("letture")
                   + QStringLiteral(": ") + QString::number(counts.readings);
    // What may not reach the project as the file has it, when there is some.
    for (const auto &[label, n] : {std::pair{"solo orizzontali", counts.horizontalOnly}, std::pair{"ripetute", counts.repeated},
                                   std::pair{"senza stazione", counts.readingsWithoutStation},
                                   std::pair{"stazioni senza nome", counts.unnamedStations}})
        if (n > 0)
            text += QStringLiteral(", ") + tx(label) + QStringLiteral(": ") + QString::number(n);
    text += QStringLiteral(", ") + tx("righe scartate") + QStringLiteral(": ") + QString::number(account.LeftOutCount());
    std::map<QString, int> byReason;
    for (const foundation::TLineAccount::TLeftOut &line : account.LeftOutLines())
        ++byReason[line.reason];
    QStringList reasons;
    for (const auto &[reason, n] : byReason)
        reasons << drawing::TranslateText(reason) + QStringLiteral(": ") + QString::number(n);
    if (!reasons.isEmpty())
        text += QStringLiteral(" (") + reasons.join(QStringLiteral("; ")) + u')';
    // Records of kinds the conversion does not take (notes, job and unit records, kinds it does
    // not know) are passed over, but counted where the user sees them; blank lines are none.
    qsizetype unused = 0;
    for (const auto &[kind, n] : account.UnusedKinds())
        if (kind != QLatin1String("riga vuota"))
            unused += n;
    if (unused > 0)
        text += QStringLiteral(", ") + tx("record non usati") + QStringLiteral(": ") + QString::number(unused);
    return text;
}

// The set-ups the file places nowhere, named; empty when there is none.
QString unplacedText(const TRecorderCounts &counts)
{
    const QStringList &names = counts.unplacedStations;
    if (names.isEmpty())
        return QString();
    constexpr qsizetype kShown = 20;
    QString text = tx("Stazioni senza posizione nel file (nessuna coordinata della stazione ne' una lettura con le sue "
                      "coordinate): le stazioni e le loro letture non sono importate")
                   + QStringLiteral(": ") + names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown)
        text += u' ' + tx("e altre") + u' ' + QString::number(names.size() - kShown);
    return text;
}

} // namespace

Tdialogo_rec::Tdialogo_rec(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::dialogo_rec>())
{
    ui->setupUi(this);
    for (int model = 1; model <= RecorderModelCount; ++model)
        ui->scelta_rec->addItem(QString::fromLatin1(RecorderModel(model)->listText));
    bindHandlers();
    FormCreate();
}

Tdialogo_rec::~Tdialogo_rec() = default;

void Tdialogo_rec::bindHandlers()
{
    using platform::handlers::connectHandler;
    connectHandler(ui->apri_butt, &QToolButton::clicked, this, &Tdialogo_rec::apri_buttClick);
    connectHandler(ui->butt_seriale, &QToolButton::clicked, this, &Tdialogo_rec::butt_serialeClick);
    connectHandler(ui->conv_butt, &QToolButton::clicked, this, &Tdialogo_rec::conv_buttClick);
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, &Tdialogo_rec::esci_buttClick);
    connectHandler(ui->scelta_rec, &QComboBox::activated, this, [this](int index) { m_model = index >= 0 ? index + 1 : -1; });
}

void Tdialogo_rec::FormCreate()
{
    drawing::TranslateForm(this);
    m_busy = false;
    m_serial = false;
    m_input.clear();
    m_output.clear();
    status(tx("Apri un file "));
    m_converted = false;
    const foundation::TconfigStrumento &settings = foundation::configStrumento;
    SetModelNumber(settings.configurato ? settings.idstrumento : 1);
    ui->memodati->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void Tdialogo_rec::SetFieldBook(const QString &file)
{
    m_fieldBook = file;
    m_captureFile = platform::changeFileExt(file, QStringLiteral(".$C$"));
}

void Tdialogo_rec::SetModelNumber(int model)
{
    m_model = model >= 1 && model <= RecorderModelCount ? model : -1;
    ui->scelta_rec->setCurrentIndex(m_model > 0 ? m_model - 1 : -1);
}

void Tdialogo_rec::status(const QString &text)
{
    ui->StatusBar1->setText(text);
}

// The input view shows at most its limit; the conversion works on the whole input.
void Tdialogo_rec::showInput()
{
    // Joined only as far as the view shows.
    QString text;
    bool first = true;
    for (const QString &line : m_input) {
        if (text.size() > InputViewLimit)
            break;
        if (!first)
            text += QLatin1Char('\n');
        first = false;
        text += line;
    }
    if (text.size() > InputViewLimit)
        text.truncate(InputViewLimit);
    ui->memodati->setPlainText(text);
}

void Tdialogo_rec::apri_buttClick()
{
    if (m_busy)
        return;
    m_busy = true;
    struct TBusy {
        bool &flag;
        ~TBusy() { flag = false; }
    } busy{m_busy};
    int filterIndex = m_model > 0 ? m_model : 1;
    const QString file = dialogs::openFileName(this, QString(), QString(), RecorderFileFilter(), filterIndex);
    if (file.isEmpty())
        return;
    m_serial = false;
    SetModelNumber(filterIndex);
    ui->conv_butt->setEnabled(true);
    status(tx("Lettura file"));
    setWindowTitle(QStringLiteral("Lettura dati da registratore- ") + file);
    m_converted = false;
    m_output.clear();
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(file, bytes, &failure)) {
        dialogs::showError(this, platform::describeFileFailure(failure));
        return;
    }
    m_input = RecorderInputLines(bytes);
    ui->livello->setRange(0, static_cast<int>(m_input.size()));
    ui->livello->setValue(static_cast<int>(m_input.size()));
    showInput();
    status(tx("File aperto"));
    convert();
}

void Tdialogo_rec::butt_serialeClick()
{
    if (m_busy)
        return;
    m_serial = true;
    RunPortDialog(m_captureFile, foundation::configStrumento.configurato, foundation::configStrumento, this);
}

void Tdialogo_rec::conv_buttClick()
{
    // The input view is a read-only copy of the input lines (cut at its limit), so a file is
    // converted again from the lines themselves.
    if (m_serial)
        convertCapture();
    else
        convert();
    m_serial = false;
}

void Tdialogo_rec::convertCapture()
{
    ui->conv_butt->setEnabled(true);
    status(tx("Acquisizione da seriale"));
    setWindowTitle(tx("Acquisizione diretta da strumento"));
    m_converted = false;
    m_output.clear();
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(m_captureFile, bytes, &failure)) {
        dialogs::showError(this, platform::describeFileFailure(failure));
        return;
    }
    m_input = RecorderInputLines(bytes);
    showInput();
    status(tx("Dati acquisiti"));
    convert();
}

void Tdialogo_rec::convert()
{
    m_output.clear();
    m_converted = false;
    if (m_model < 1) {
        dialogs::showError(this, tx("Bisogna prima seleziona il modello di registratore"));
        return;
    }
    if (!m_serial
        && dialogs::messageBox(this, tx("Vuoi proseguire con la estrazione del file ?"), QString(), dialogs::Icon::Information,
                               dialogs::Yes | dialogs::No)
               != dialogs::Yes)
        return;
    TRecorderConverter c;
    c.input = m_input;
    c.askWildDataKind = [this] { return AskWildDataKind(this); };
    c.status = [this](const QString &text) { status(text); };
    c.progress = [this](int position, int maximum) {
        ui->livello->setRange(0, maximum);
        ui->livello->setValue(position);
    };
    const bool ok = c.Convert(m_model);
    const QString counts = countsText(c.counts, c.account);
    // Nothing is computed from a place the file does not give: the user is told which stations.
    if (const QString unplaced = unplacedText(c.counts); !unplaced.isEmpty())
        dialogs::showWarning(this, unplaced);
    // Lines whose readings reach no station would replace the survey with nothing.
    const QString noStation = ok ? c.ProjectRefusal() : QString();
    if (!noStation.isEmpty()) {
        dialogs::showError(this, drawing::TranslateText(noStation) + u'\n' + counts);
        status(tx("Errore formato file") + QStringLiteral(" - ") + counts);
        qCInfo(lcRecorders).noquote() << "model" << m_model << "refused:" << noStation << counts;
    } else if (ok) {
        // What the file holds that does not come in is shown before anything is replaced: the
        // user may give the import up there, and the survey stays as it is.
        if (!ConfirmLeftOutLines(this, c.account)) {
            status(tx("Importazione annullata") + QStringLiteral(" - ") + counts);
            qCInfo(lcRecorders).noquote() << "model" << m_model << "given up:" << counts;
            return;
        }
        m_output = c.output;
        m_converted = true;
        status(tx("File convertito") + QStringLiteral(" - Ok - ") + counts);
        qCInfo(lcRecorders).noquote() << "model" << m_model << "converted:" << counts;
    } else if (c.refused()) {
        // A refused file leaves nothing to save.
        QString message = drawing::TranslateText(c.refusal);
        if (c.refusedLine > 0)
            message = message.arg(c.refusedLine);
        if (!c.refusedUnit.isEmpty())
            message += QStringLiteral(" : ") + c.refusedUnit;
        dialogs::showError(this, message + u'\n' + counts);
        status(tx("Errore formato file") + QStringLiteral(" - ") + counts);
        qCInfo(lcRecorders).noquote() << "model" << m_model << "refused:" << message << counts;
    } else {
        m_output = c.output;
        dialogs::showError(this, tx("Errore di conversione dati, tipo registratore non compatibile con i dati"));
        status(tx("Errore formato file") + QStringLiteral(" - ") + counts);
        qCInfo(lcRecorders).noquote() << "model" << m_model << "not converted:" << counts;
    }
}

void Tdialogo_rec::esci_buttClick()
{
    foundation::configStrumento.configurato = true;
    foundation::configStrumento.idstrumento = m_model;
    if (!m_converted
        && dialogs::messageBox(this, tx("Vuoi abbandonare senza avere importato alcun file ?"), QString(), dialogs::Icon::Warning,
                               dialogs::Yes | dialogs::No)
               != dialogs::Yes)
        return;
    // The conversion is written and filed before the window goes, as one save: a write that
    // fails anywhere (told in its box) leaves every file as it was, the field book too, and keeps
    // the window with the conversion, to leave again once there is room.
    bool filed = false;
    if (m_converted) {
        platform::FileSet files;
        const platform::FileSetScope saving(files);
        if (!SaveFieldBook())
            return;
        filed = !m_filing || m_filing();
        files.commit();
    }
    m_bookWritten = m_converted;
    m_filed = filed;
    done(m_converted ? QDialog::Accepted : QDialog::Rejected);
}

bool Tdialogo_rec::SaveFieldBook()
{
    QString error;
    if (platform::writeTextLines(m_fieldBook, m_output.toStringList(), &error))
        return true;
    dialogs::showError(this, error);
    return false;
}

bool ImportRecorderFile(const QString &fieldBook, QWidget *owner, Tdialogo_rec::TFiling filing)
{
    Tdialogo_rec dialog(owner);
    dialog.SetFieldBook(fieldBook);
    dialog.SetFiling(std::move(filing));
    const bool converted = dialogs::execDialog(dialog) == QDialog::Accepted;
    // The book is written whatever the outcome, so a cancelled import leaves it empty; a
    // converted one was written (and filed) on leaving.
    if (converted && dialog.BookWritten())
        return dialog.Filed();
    return dialog.SaveFieldBook() && converted;
}

} // namespace survey
