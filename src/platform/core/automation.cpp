// Identifiers, status texts and the module's lock count.
#include "platform/core/automation.h"

#include <QFileInfo>
#include <QThread>
#include <QVariant>

#include <dlfcn.h>

namespace platform {

namespace {

// Converts class identifiers to and from text, describes status codes in Italian, keeps a thread's
// last error text, counts module locks and finds the file that holds an address. TGuid::parse
// checks the shape of the text, then reads it piece by piece through readHex. setErrorInfo leaves
// a status and a text on the current QThread object, and takeErrorInfo hands the text out once,
// for the matching status only.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The caller must make sure that from + count lies within the text. On a character that is no hex
// digit, *value keeps its old content.
bool readHex(const QString &text, int from, int count, uint64_t *value)
{
    uint64_t v = 0;
    for (int i = from; i < from + count; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            return false;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        // The longest run read here is 8 digits, so 64 bits cannot overflow.
        v = v * 16 + static_cast<uint64_t>(d);
    }
    *value = v;
    return true;
}

std::atomic<int32_t> g_moduleLocks{0};

} // namespace

bool TGuid::parse(const QString &text, TGuid *out)
{
    QString t = text.trimmed();
    // Braces come off only as a pair; a single one leaves 37 characters, which the length test
    // refuses.
    if (t.startsWith(u'{') && t.endsWith(u'}'))
        t = t.mid(1, t.size() - 2);
    // The length is tested first so that the indexing after it, here and in readHex, stays inside
    // the text: 32 digits and 4 hyphens.
    if (t.size() != 36 || t[8] != u'-' || t[13] != u'-' || t[18] != u'-' || t[23] != u'-')
        return false;
    // Filled apart from *out, so a failure halfway leaves the caller's identifier unchanged.
    TGuid g;
    uint64_t v = 0;
    if (!readHex(t, 0, 8, &v))
        return false;
    g.data1 = static_cast<uint32_t>(v);
    if (!readHex(t, 9, 4, &v))
        return false;
    g.data2 = static_cast<uint16_t>(v);
    if (!readHex(t, 14, 4, &v))
        return false;
    g.data3 = static_cast<uint16_t>(v);
    for (int i = 0; i < 2; ++i) {
        if (!readHex(t, 19 + 2 * i, 2, &v))
            return false;
        g.data4[i] = static_cast<uint8_t>(v);
    }
    for (int i = 0; i < 6; ++i) {
        // The last group starts at 24 with two digits per byte: i = 5 reads positions 34 and 35
        // into data4[7].
        if (!readHex(t, 24 + 2 * i, 2, &v))
            return false;
        g.data4[2 + i] = static_cast<uint8_t>(v);
    }
    // A null out just tests whether the text is well formed.
    if (out)
        *out = g;
    return true;
}

QString TGuid::toString() const
{
    auto hex = [](uint64_t v, int width) {
        // The padding keeps every group at its fixed width, which parse relies on: 0x1A in data2
        // becomes "001A".
        return QString::number(v, 16).toUpper().rightJustified(width, u'0');
    };
    QString s = u'{' + hex(data1, 8) + u'-' + hex(data2, 4) + u'-' + hex(data3, 4) + u'-';
    s += hex(data4[0], 2) + hex(data4[1], 2) + u'-';
    for (int i = 2; i < 8; ++i)
        s += hex(data4[i], 2);
    return s + u'}';
}

namespace {

// Dynamic properties of the thread's QThread object: one object per thread for the whole
// process, whichever module asks.
constexpr char kErrorInfoText[] = "tvxErrorInfoText";
constexpr char kErrorInfoStatus[] = "tvxErrorInfoStatus";

} // namespace

void setErrorInfo(int32_t status, const QString &text) noexcept
{
    // Called from the guards of members that let nothing out, out of memory among others.
    try {
        QThread *thread = QThread::currentThread();
        thread->setProperty(kErrorInfoStatus, status);
        thread->setProperty(kErrorInfoText, text);
    } catch (...) {
    }
}

void clearErrorInfo() noexcept
{
    try {
        QThread *thread = QThread::currentThread();
        // Setting an invalid QVariant removes a dynamic property; when no text is stored there is
        // nothing to remove.
        if (thread->property(kErrorInfoText).isValid()) {
            thread->setProperty(kErrorInfoStatus, QVariant());
            thread->setProperty(kErrorInfoText, QVariant());
        }
    } catch (...) {
    }
}

QString takeErrorInfo(int32_t status)
{
    QThread *thread = QThread::currentThread();
    const QVariant stored = thread->property(kErrorInfoStatus);
    const QString text = thread->property(kErrorInfoText).toString();
    // Both values are read before this and cleared even when the status differs, so an old text
    // cannot turn up with a later failure.
    clearErrorInfo();
    return stored.isValid() && stored.toInt() == status ? text : QString();
}

QString statusText(int32_t status)
{
    const char *text = nullptr;
    switch (status) {
    case S_OK: text = "Operazione riuscita"; break;
    case S_FALSE: text = "Operazione riuscita (falso)"; break;
    case E_NOTIMPL: text = "Operazione non implementata"; break;
    case E_NOINTERFACE: text = "Interfaccia non supportata"; break;
    case E_POINTER: text = "Puntatore non valido"; break;
    case E_ABORT: text = "Operazione interrotta"; break;
    case E_FAIL: text = "Errore non specificato"; break;
    case E_UNEXPECTED: text = "Errore imprevisto"; break;
    case E_ACCESSDENIED: text = "Accesso negato"; break;
    case E_OUTOFMEMORY: text = "Memoria insufficiente"; break;
    case E_INVALIDARG: text = "Parametro non corretto"; break;
    case CLASS_E_NOAGGREGATION: text = "La classe non supporta l'aggregazione"; break;
    case CLASS_E_CLASSNOTAVAILABLE: text = "Il modulo non fornisce la classe richiesta"; break;
    case REGDB_E_CLASSNOTREG: text = "Classe non registrata"; break;
    case REGDB_E_WRITEREGDB: text = "Impossibile scrivere il registro delle classi"; break;
    case CO_E_DLLNOTFOUND: text = "Modulo non trovato"; break;
    case CO_E_ERRORINDLL: text = "Errore nel modulo"; break;
    case SELFREG_E_CLASS: text = "Impossibile registrare la classe"; break;
    default: break;
    }
    // The cast prints a negative status as its 32 bits, so E_FAIL gives 0x80004005. toUpper also
    // raises the x of the prefix, which the replace puts back.
    const QString code = QStringLiteral("0x%1").arg(static_cast<uint32_t>(status), 8, 16, QChar(u'0')).toUpper().replace(
        QStringLiteral("0X"), QStringLiteral("0x"));
    // A status without a case above still shows its code.
    if (!text)
        return QStringLiteral("Errore %1").arg(code);
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(text), code);
}

void moduleLock()
{
    // Atomic, because objects may be created and released on different threads.
    ++g_moduleLocks;
}

void moduleUnlock()
{
    --g_moduleLocks;
}

int32_t moduleLockCount()
{
    return g_moduleLocks.load();
}

QString modulePathOf(const void *address)
{
    Dl_info info{};
    // dladdr answers 0 when no loaded object contains the address.
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return QString();
    QString path = QString::fromLocal8Bit(info.dli_fname);
    const QFileInfo fi(path);
    // The main executable is reported by the name it was started with; make it absolute.
    const QString canonical = fi.canonicalFilePath();
    // canonicalFilePath resolves symbolic links but is empty when the file cannot be found; the
    // absolute path then stands in.
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

} // namespace platform
