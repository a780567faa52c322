// Message boxes and common dialogs behind a replaceable provider.
#include "platform/widgets/dialogs.h"

#include "platform/core/folders.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace platform::dialogs {

namespace {
Provider &currentProvider()
{
    static Provider p;
    return p;
}

unsigned long &requests()
{
    static unsigned long n = 0;
    return n;
}

Answer ask(QWidget *parent, const Request &r)
{
    ++requests();
    Answer a = currentProvider() ? currentProvider()(r) : showModal(parent, r);
    // A file chosen to be opened is the one that exists under that name whatever its letter
    // case, as saves write into it: "CERCHI.DIS" typed for "Cerchi.dis" opens it.
    if (r.kind == Kind::OpenFile && a.accepted && !a.text.isEmpty())
        a.text = platform::resolveFileName(a.text);
    return a;
}

// The file that exists under `path` whatever its letter case, or else under `path` with the
// extension `suffix` added (when given); "" when neither is a file.
QString existingFileCaseless(const QString &path, const QString &suffix)
{
    QString found = platform::findFileCaseless(path);
    if (found.isEmpty() && !suffix.isEmpty())
        found = platform::findFileCaseless(path + QLatin1Char('.') + suffix);
    return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}

// The open dialog of the program: a name typed in another letter case than the file's is taken
// for that file, where the dialog's own check would answer that the file is not there.
class TOpenFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && !QFileInfo::exists(files.constFirst())) {
            const QFileInfo found(platform::findFileCaseless(files.constFirst()));
            auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (name && found.isFile()) {
                // The typed text itself: the dialog leaves the field alone while it has the focus.
                if (QFileInfo(directory().absolutePath()) != QFileInfo(found.absolutePath()))
                    setDirectory(found.absolutePath());
                name->setText(found.fileName());
            }
        }
        QFileDialog::accept();
    }

protected:
    // The open button follows the typed name as accept() reads it: a file that exists in another
    // letter case, or with the default extension, lets the button be clicked, not only Return.
    void showEvent(QShowEvent *event) override
    {
        QFileDialog::showEvent(event);
        if (m_followsTypedName)
            return;
        auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (!name || !buttons)
            return;
        m_followsTypedName = true;
        // Queued: the dialog sets the button from the text first, on the same signal.
        connect(name, &QLineEdit::textChanged, this, [this, name, buttons] { enableForTypedFile(name, buttons); },
                Qt::QueuedConnection);
        enableForTypedFile(name, buttons);
    }

private:
    void enableForTypedFile(QLineEdit *name, QDialogButtonBox *buttons)
    {
        QPushButton *open = buttons->button(QDialogButtonBox::Open);
        const QString typed = name->text().trimmed();
        if (!open || open->isEnabled() || fileMode() != ExistingFile || typed.isEmpty() || typed.contains(QLatin1Char('"')))
            return;
        if (!existingFileCaseless(QDir(directory()).absoluteFilePath(typed), defaultSuffix()).isEmpty())
            open->setEnabled(true);
    }

    bool m_followsTypedName = false;
};

// The file an open dialog proposes: a name the program proposes without its extension (the
// project's name for its model) or in another letter case is shown as the file that exists
// under it with the extension of the entry in force, so the open button takes it at once.
// A folder, a name of a file that exists, or one whose file is not there stays as it was given.
void proposeExistingFile(QFileDialog &dialog, const QString &proposed, const QString &suffix)
{
    if (proposed.isEmpty() || QFileInfo(proposed).isDir() || QFileInfo(proposed).isFile())
        return;
    const QString found = existingFileCaseless(proposed, suffix);
    if (!found.isEmpty()) {
        dialog.setDirectory(QFileInfo(found).absolutePath());
        dialog.selectFile(QFileInfo(found).fileName());
    }
}

// The extension a mask names ("*.DIS" gives "DIS"), "" when it names no one extension.
QString maskSuffix(const QString &mask)
{
    const QString suffix = mask.startsWith(QStringLiteral("*.")) ? mask.mid(2) : QString();
    return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) ? QString() : suffix;
}

// The extension of a Qt filter's first entry ("Disegni (*.DIS *.dis)" gives "DIS"), "" when its
// first mask names no one extension.
QString firstEntrySuffix(const QString &filter)
{
    const QString entry = filter.section(QStringLiteral(";;"), 0, 0);
    const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
    const QString masks = open >= 0 ? entry.mid(open + 1).section(QLatin1Char(')'), 0, 0) : entry;
    return maskSuffix(masks.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0).trimmed());
}

QMessageBox::StandardButtons toQt(int buttons)
{
    QMessageBox::StandardButtons b;
    if (buttons & Ok) b |= QMessageBox::Ok;
    if (buttons & Cancel) b |= QMessageBox::Cancel;
    if (buttons & Yes) b |= QMessageBox::Yes;
    if (buttons & No) b |= QMessageBox::No;
    if (buttons & Abort) b |= QMessageBox::Abort;
    if (buttons & Retry) b |= QMessageBox::Retry;
    if (buttons & Ignore) b |= QMessageBox::Ignore;
    return b;
}

QMessageBox::StandardButton oneToQt(int button)
{
    return static_cast<QMessageBox::StandardButton>(static_cast<int>(toQt(button)));
}

int fromQt(int b)
{
    switch (b) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Abort: return Abort;
    case QMessageBox::Retry: return Retry;
    case QMessageBox::Ignore: return Ignore;
    default: return Cancel;
    }
}
} // namespace

int escapeButton(int buttons)
{
    if (buttons & Cancel)
        return Cancel;
    const int all[] = {Ok, Yes, No, Abort, Retry, Ignore};
    int count = 0, only = 0;
    for (int b : all)
        if (buttons & b) {
            ++count;
            only = b;
        }
    if (count == 1)
        return only;
    if (buttons & Abort) // the one button that rejects
        return Abort;
    if (buttons & No)
        return No;
    return 0;
}

unsigned long requestCount()
{
    return requests();
}

Provider setProvider(Provider provider)
{
    Provider old = std::move(currentProvider());
    currentProvider() = std::move(provider);
    return old;
}

// A window not shown yet (a form that reports while it starts) would leave its box at the
// screen's corner: the box goes over the nearest shown window instead.
static QWidget *shownOwner(QWidget *parent)
{
    for (QWidget *w = parent; w; w = w->parentWidget())
        if (w->isVisible())
            return w;
    return parent ? QApplication::activeWindow() : parent;
}

Answer showModal(QWidget *requested, const Request &r)
{
    QWidget *const parent = shownOwner(requested);
    Answer a;
    switch (r.kind) {
    case Kind::Message: {
        QMessageBox box(parent);
        // Without a caption of its own a box bears the program's title, not its executable's name.
        box.setWindowTitle(r.caption.isEmpty() ? QApplication::applicationDisplayName() : r.caption);
        box.setText(r.text);
        switch (r.icon) {
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::None: break;
        }
        box.setStandardButtons(toQt(r.buttons));
        // Esc and the title bar's close give the answer the seam says they give.
        if (const int escape = escapeButton(r.buttons))
            box.setEscapeButton(oneToQt(escape));
        a.button = fromQt(box.exec());
        a.accepted = a.button != Cancel;
        break;
    }
    case Kind::Input: {
        bool ok = false;
        a.text = QInputDialog::getText(parent, r.caption, r.text, QLineEdit::Normal, r.value, &ok);
        a.accepted = ok;
        break;
    }
    case Kind::OpenFile:
        if (r.filterIndex > 0) {
            const QStringList entries = pairFilterEntries(r.filter);
            // A name given without an extension (the project's name the program proposes, or one
            // typed) takes the extension of the entry in force, so it finds the file it names.
            const QStringList pairs = r.filter.split(QLatin1Char('|'));
            const auto entrySuffix = [&](const QString &entry) {
                // With the masks hidden the dialog names the entry by its text alone.
                qsizetype i = 0;
                while (i < entries.size() && entries.at(i) != entry && pairs.value(2 * i).trimmed() != entry)
                    ++i;
                if (i >= entries.size() || 2 * i + 1 >= pairs.size())
                    return QString();
                return maskSuffix(pairs.at(2 * i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts).value(0).trimmed());
            };
            TOpenFileDialog dialog(parent, r.caption, r.value);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setOption(QFileDialog::HideNameFilterDetails);
            dialog.setNameFilters(entries);
            if (r.filterIndex <= entries.size())
                dialog.selectNameFilter(entries.at(r.filterIndex - 1));
            dialog.setDefaultSuffix(entrySuffix(dialog.selectedNameFilter()));
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                             [&dialog, &entrySuffix](const QString &entry) { dialog.setDefaultSuffix(entrySuffix(entry)); });
            proposeExistingFile(dialog, r.value, dialog.defaultSuffix());
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
                a.text = dialog.selectedFiles().first();
                // With the masks hidden the dialog names the entry by its text alone.
                const QString chosen = dialog.selectedNameFilter();
                const QStringList parts = r.filter.split(QLatin1Char('|'));
                for (qsizetype i = 0; i < entries.size() && a.filterIndex == 0; ++i)
                    if (entries.at(i) == chosen || parts.at(2 * i).trimmed() == chosen)
                        a.filterIndex = static_cast<int>(i) + 1;
            }
        } else if (r.allowNew) {
            TOpenFileDialog d(parent, r.caption, r.value, r.filter);
            d.setAcceptMode(QFileDialog::AcceptOpen);
            d.setFileMode(QFileDialog::AnyFile);
            proposeExistingFile(d, r.value, firstEntrySuffix(r.filter));
            if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
                a.text = d.selectedFiles().constFirst();
        } else {
            TOpenFileDialog d(parent, r.caption, r.value, r.filter);
            d.setAcceptMode(QFileDialog::AcceptOpen);
            d.setFileMode(QFileDialog::ExistingFile);
            proposeExistingFile(d, r.value, firstEntrySuffix(r.filter));
            if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
                a.text = d.selectedFiles().constFirst();
        }
        a.accepted = !a.text.isEmpty();
        break;
    case Kind::SaveFile:
        a.text = QFileDialog::getSaveFileName(parent, r.caption, r.value, r.filter);
        a.accepted = !a.text.isEmpty();
        break;
    case Kind::Folder:
        a.text = QFileDialog::getExistingDirectory(parent, r.caption, r.value);
        a.accepted = !a.text.isEmpty();
        break;
    case Kind::Colour: {
        const QColor c = QColorDialog::getColor(r.colour, parent, r.caption);
        a.accepted = c.isValid();
        a.colour = c;
        break;
    }
    case Kind::Font: {
        bool ok = false;
        a.font = QFontDialog::getFont(&ok, r.font, parent, r.caption);
        a.accepted = ok;
        break;
    }
    case Kind::Form:
        if (r.dialog) {
            a.accepted = r.dialog->exec() == QDialog::Accepted;
            a.button = a.accepted ? Ok : Cancel;
        }
        break;
    }
    return a;
}

int messageBox(QWidget *parent, const QString &text, const QString &caption, Icon icon, int buttons)
{
    Request r;
    r.kind = Kind::Message;
    r.text = text;
    r.caption = caption;
    r.icon = icon;
    r.buttons = buttons;
    return ask(parent, r).button;
}

void showMessage(QWidget *parent, const QString &text)
{
    messageBox(parent, text, QString(), Icon::Information, Ok);
}

void showWarning(QWidget *parent, const QString &text)
{
    messageBox(parent, text, QString(), Icon::Warning, Ok);
}

void showError(QWidget *parent, const QString &text)
{
    messageBox(parent, text, QString(), Icon::Critical, Ok);
}

bool askYesNo(QWidget *parent, const QString &text, const QString &caption)
{
    return messageBox(parent, text, caption, Icon::Question, Yes | No) == Yes;
}

int askYesNoCancel(QWidget *parent, const QString &text, const QString &caption, Icon icon)
{
    return messageBox(parent, text, caption, icon, Yes | No | Cancel);
}

bool inputBox(QWidget *parent, const QString &caption, const QString &prompt, QString &value)
{
    Request r;
    r.kind = Kind::Input;
    r.caption = caption;
    r.text = prompt;
    r.value = value;
    const Answer a = ask(parent, r);
    if (a.accepted)
        value = a.text;
    return a.accepted;
}

static QString fileRequest(QWidget *parent, Kind kind, const QString &caption, const QString &dir, const QString &filter)
{
    Request r;
    r.kind = kind;
    r.caption = caption;
    r.value = dir;
    r.filter = filter;
    const Answer a = ask(parent, r);
    return a.accepted ? a.text : QString();
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return fileRequest(parent, Kind::OpenFile, caption, dir, filter);
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter, int &filterIndex)
{
    Request r;
    r.kind = Kind::OpenFile;
    r.caption = caption;
    r.value = dir;
    r.filter = filter;
    r.filterIndex = filterIndex > 0 ? filterIndex : 1;
    const Answer a = ask(parent, r);
    if (!a.accepted)
        return QString();
    if (a.filterIndex > 0)
        filterIndex = a.filterIndex;
    return a.text;
}

QStringList pairFilterEntries(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString &m : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString mask = m.trimmed();
            for (const QString &v : {mask, mask.toLower(), mask.toUpper()})
                if (!v.isEmpty() && !masks.contains(v))
                    masks << v;
        }
        // The masks go in the last parentheses, where the dialog looks for them; the text is
        // shown as it is.
        entries << parts.at(i) + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries;
}

QString openOrNewFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    Request r;
    r.kind = Kind::OpenFile;
    r.allowNew = true;
    r.caption = caption;
    r.value = dir;
    r.filter = filter;
    const Answer a = ask(parent, r);
    return a.accepted ? a.text : QString();
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return fileRequest(parent, Kind::SaveFile, caption, dir, filter);
}

QString folderName(QWidget *parent, const QString &caption, const QString &dir)
{
    return fileRequest(parent, Kind::Folder, caption, dir, QString());
}

bool chooseColour(QWidget *parent, QColor &colour)
{
    Request r;
    r.kind = Kind::Colour;
    r.colour = colour;
    const Answer a = ask(parent, r);
    if (a.accepted)
        colour = a.colour;
    return a.accepted;
}

bool chooseFont(QWidget *parent, QFont &font)
{
    Request r;
    r.kind = Kind::Font;
    r.font = font;
    const Answer a = ask(parent, r);
    if (a.accepted)
        font = a.font;
    return a.accepted;
}

int execDialog(QDialog &dialog)
{
    Request r;
    r.kind = Kind::Form;
    r.caption = dialog.windowTitle();
    r.text = dialog.objectName();
    r.dialog = &dialog;
    dialog.setResult(QDialog::Rejected);
    ask(dialog.parentWidget(), r);
    if (dialog.isVisible()) {
        dialog.hide();
        dialog.setResult(QDialog::Rejected);
    }
    return dialog.result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

} // namespace platform::dialogs
