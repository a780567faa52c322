/*
 * Runs a scanner through the SANE library, loaded at run time, and reports failures as ETwainError
 * with TWAIN-style texts. The order of calls is: open the manager, select a source, acquire, close
 * the manager; acquiring opens, starts, stops and closes the source itself. All functions share
 * one static state holding the function pointers, the chosen device name and the flags that say
 * how far the sequence has got. While a picture is read, its frames are gathered one by one and
 * merged into a single 24-bit image.
 */
#include "cadserver/engine/Scanners.h"

#include "drawing/core/NRPTraduci.h"

#include <QByteArray>
#include <QVector>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace kelvast::scanners {

namespace {

// The library's C interface, as its public header declares it.
using SANE_Status = int;
using SANE_Int = int32_t;
using SANE_Word = int32_t;
using SANE_Bool = SANE_Word;
using SANE_Handle = void *;
using SANE_Byte = unsigned char;

// The library hands out pointers to these structures, so the order and types of the fields must
// match its C interface exactly.
struct SANE_Device {
    const char *name, *vendor, *model, *type;
};

// Filled in by the library for each frame, so its layout is fixed in the same way.
struct SANE_Parameters {
    int format; // 0 grey, 1 RGB, 2 red, 3 green, 4 blue
    SANE_Bool last_frame;
    SANE_Int bytes_per_line, pixels_per_line, lines, depth;
};

enum : int {
    kGood = 0,
    kUnsupported = 1,
    kCancelled = 2,
    kDeviceBusy = 3,
    kInval = 4,
    kEof = 5,
    kJammed = 6,
    kNoDocs = 7,
    kCoverOpen = 8,
    kIoError = 9,
    kNoMem = 10,
    kAccessDenied = 11,
};

using FnInit = SANE_Status (*)(SANE_Int *, void *);
using FnExit = void (*)();
using FnGetDevices = SANE_Status (*)(const SANE_Device ***, SANE_Bool);
using FnOpen = SANE_Status (*)(const char *, SANE_Handle *);
using FnClose = void (*)(SANE_Handle);
using FnStart = SANE_Status (*)(SANE_Handle);
using FnGetParameters = SANE_Status (*)(SANE_Handle, SANE_Parameters *);
using FnRead = SANE_Status (*)(SANE_Handle, SANE_Byte *, SANE_Int, SANE_Int *);
using FnCancel = void (*)(SANE_Handle);

// The entry points found at run time. A null handle means that nothing is loaded; the shared copy
// is replaced as a whole, so its pointers are either all set or all null.
struct TLibrary {
    void *handle = nullptr;
    FnInit init = nullptr;
    FnExit exit = nullptr;
    FnGetDevices getDevices = nullptr;
    FnOpen open = nullptr;
    FnClose close = nullptr;
    FnStart start = nullptr;
    FnGetParameters getParameters = nullptr;
    FnRead read = nullptr;
    FnCancel cancel = nullptr;
};

// One per server library, as the device state is.
struct TState {
    QString libraryName = QStringLiteral("libsane.so.1");
    TLibrary lib;
    bool managerOpen = false, sourceOpen = false, sourceEnabled = false;
    QByteArray source; // the chosen device's name; empty until one is chosen
    SANE_Handle device = nullptr;
};

// Created at the first call, whichever function makes it, so there is no dependence on the order
// of static initialisation.
TState &state()
{
    static TState s;
    return s;
}

QString hex4(int code)
{
    // Pads with zeros to at least four lower-case digits: 0x10b becomes 010b.
    return QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0'));
}

[[noreturn]] void raise(const QString &text)
{
    throw ETwainError(text);
}

// A failing call of the manager (init, device list, open) or of the source (start, parameters,
// read): the call's name and the reason. A cancel is no failure: the caller handles it.
void checkDsm(SANE_Status status, const char *where)
{
    if (status != kGood)
        raise(QStringLiteral("DSM Error at %1:\r%2")
                  .arg(QString::fromLatin1(where), TwainConditionText(ConditionOfSaneStatus(status))));
}

void checkDs(SANE_Status status, const char *where)
{
    if (status != kGood)
        raise(QStringLiteral("DS Error at %1:\r%2")
                  .arg(QString::fromLatin1(where), TwainConditionText(ConditionOfSaneStatus(status))));
}

void requireManager()
{
    if (!state().managerOpen)
        raise(QStringLiteral("DSM must be open"));
}

void requireSource()
{
    if (!state().sourceOpen)
        raise(QStringLiteral("DS must be open"));
}

template <class F>
bool resolve(void *handle, const char *name, F &f)
{
    // f is overwritten even when the name is not found, and is then null.
    f = reinterpret_cast<F>(dlsym(handle, name));
    return f != nullptr;
}

// Frames of one picture, put together into 24 bits as they arrive.
class TFrameAssembler
{
public:
    // Merges one frame into the picture. False means that the frame cannot be used: no width, not
    // one full line, another size than the first frame, or an unknown format.
    bool add(const SANE_Parameters &p, const QByteArray &bytes)
    {
        if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
            return false;
        // Counted from the bytes that arrived and not from the announced lines, which may be
        // unknown. An unfinished last line is dropped: 2500 bytes at 1000 a line give 2 lines.
        const int lines = int(bytes.size() / p.bytes_per_line);
        if (lines <= 0)
            return false;
        if (m_image.isNull()) {
            m_image = QImage(p.pixels_per_line, lines, QImage::Format_RGB32);
            if (m_image.isNull())
                raise(TwainConditionText(2));
            // Frames of a single colour fill one channel each, so the channels still to come must
            // start at 0.
            m_image.fill(Qt::black);
        } else if (m_image.width() != p.pixels_per_line || m_image.height() != lines) {
            return false;
        }
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
        for (int y = 0; y < lines; ++y) {
            // Rows are found by the byte length of a line, which can be larger than its pixels
            // need.
            const uint8_t *row = data + qsizetype(y) * p.bytes_per_line;
            auto *out = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            for (int x = 0; x < p.pixels_per_line; ++x) {
                switch (p.format) {
                case 0: {
                    const int v = sample(row, x, p.depth);
                    out[x] = qRgb(v, v, v);
                    break;
                }
                case 1:
                    // The three colours lie side by side, so pixel 2 takes the samples 6, 7 and 8.
                    out[x] = qRgb(sample(row, 3 * x, p.depth), sample(row, 3 * x + 1, p.depth),
                                  sample(row, 3 * x + 2, p.depth));
                    break;
                case 2:
                    // A one-colour frame replaces its own channel and keeps the other two as
                    // earlier frames left them; the frames may therefore come in any order.
                    out[x] = qRgb(sample(row, x, p.depth), qGreen(out[x]), qBlue(out[x]));
                    break;
                case 3:
                    out[x] = qRgb(qRed(out[x]), sample(row, x, p.depth), qBlue(out[x]));
                    break;
                case 4:
                    out[x] = qRgb(qRed(out[x]), qGreen(out[x]), sample(row, x, p.depth));
                    break;
                default:
                    return false;
                }
            }
        }
        return true;
    }
    // Hands the picture over without copying its pixels, so it is called once, after the last
    // frame.
    QImage take() { return std::move(m_image); }

private:
    // The k-th sample of a row as 8 bits: 1-bit samples are black when set, 16-bit ones keep
    // their high byte (machine order).
    static int sample(const uint8_t *row, int k, int depth)
    {
        switch (depth) {
        case 1:
            // The leftmost pixel is the highest bit: sample 10 is in byte 1 at bit 5.
            return (row[k / 8] >> (7 - k % 8)) & 1 ? 0 : 255;
        case 16: {
            uint16_t v;
            // Copied rather than read through a pointer, since a row need not start at an even
            // address.
            std::memcpy(&v, row + 2 * k, 2);
            return v >> 8;
        }
        default:
            return row[k];
        }
    }
    QImage m_image;
};

} // namespace

// The text for a TWAIN condition code, with \r as the line break. Codes without an entry, such as
// 7 and 8, give the default text with their hexadecimal value.
QString TwainConditionText(int condition)
{
    switch (condition) {
    case 0: return QStringLiteral("Operation worked.");
    case 1: return QStringLiteral("General failure. Unload Source immediately.");
    case 2: return QStringLiteral("Not enough memory to complete operation.");
    case 3: return QStringLiteral("Source Manager unable to find the specified Source.");
    case 4: return QStringLiteral("Source is connected to maximum supported number of applications.");
    case 5:
        return QStringLiteral("Source or Source Manager reported an error to the\ruser and handled the error; no "
                              "application action required.");
    case 6:
        return QStringLiteral("Capability not supported by Source or operation (get,\rset) is not supported on "
                              "capability, or capability had\rdependencies on other capabilities and cannot be\roperated "
                              "upon at this time");
    case 9: return QStringLiteral("Unrecognized operation triplet.");
    case 10: return QStringLiteral("Data parameter out of supported range.");
    case 11: return QStringLiteral("Illegal operation for current Source Manager\rSource state.");
    case 12: return QStringLiteral("Unknown destination in DSM_Entry.");
    case 13: return QStringLiteral("Capability not supported by Source.");
    case 14: return QStringLiteral("Operation not supported on capability.");
    case 15:
        return QStringLiteral("Capability has dependencies on other capabilities and \rcannot be operated upon at this time.");
    case 16: return QStringLiteral("File System operation is denied (file is protected).");
    case 17: return QStringLiteral("Operation failed because file already exists.");
    case 18: return QStringLiteral("File not found.");
    case 19: return QStringLiteral("Operation failed because directory is not empty.");
    case 20:
    case 21: return QStringLiteral("Transfer failed because of a feeder error");
    default: return QStringLiteral("Unknown Condition ") + hex4(condition);
    }
}

// Translates a SANE status into the condition code whose text fits best. Several statuses share
// one code: a jam and an empty feeder both become 20, while a busy device, an open cover and an
// input/output error become the general failure 1.
int ConditionOfSaneStatus(int status)
{
    switch (status) {
    case kNoMem: return 2;
    case kInval: return 10;
    case kUnsupported: return 13;
    case kJammed:
    case kNoDocs: return 20;
    case kAccessDenied: return 16;
    case kIoError:
    case kDeviceBusy:
    case kCoverOpen: return 1;
    default:
        // Outside the table, so that the text names the library's own status.
        return 0x100 + status;
    }
}

// Takes effect at the next load; a library that is already loaded stays in use until it is
// unloaded.
void SetLibraryName(const QString &name)
{
    state().libraryName = name;
}

// Returns true or throws, and does nothing when the library is already loaded. The pointers are
// collected in a local table first, so that a library lacking one of the functions leaves the
// shared state empty.
bool LoadTwainLibrary()
{
    TState &s = state();
    if (s.lib.handle)
        return true;
    TLibrary lib;
    // The library stays mapped after the last close: SANE backends keep threads and exit
    // handlers of their own that must not outlive their code, and a later scan reopens it at
    // no cost.
    lib.handle = dlopen(s.libraryName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib.handle)
        raise(QStringLiteral("SANE library couldn't be loaded"));
    // The chain stops at the first missing name; the pointers after it stay null.
    const bool all = resolve(lib.handle, "sane_init", lib.init) && resolve(lib.handle, "sane_exit", lib.exit) &&
                     resolve(lib.handle, "sane_get_devices", lib.getDevices) &&
                     resolve(lib.handle, "sane_open", lib.open) && resolve(lib.handle, "sane_close", lib.close) &&
                     resolve(lib.handle, "sane_start", lib.start) &&
                     resolve(lib.handle, "sane_get_parameters", lib.getParameters) &&
                     resolve(lib.handle, "sane_read", lib.read) && resolve(lib.handle, "sane_cancel", lib.cancel);
    if (!all) {
        dlclose(lib.handle);
        raise(QStringLiteral("SANE library couldn't be loaded"));
    }
    s.lib = lib;
    return true;
}

void UnloadTwainLibrary()
{
    TState &s = state();
    // As the library was opened to stay mapped, this gives back the handle without removing the
    // code. The table is emptied in any case, so the next open resolves the names again.
    if (s.lib.handle)
        dlclose(s.lib.handle);
    s.lib = TLibrary();
}

void OpenSourceManager()
{
    TState &s = state();
    if (s.managerOpen)
        return;
    LoadTwainLibrary();
    SANE_Int version = 0;
    // The flag is set only after this call succeeds. If it fails, the library stays loaded and the
    // next attempt goes straight to sane_init again.
    checkDsm(s.lib.init(&version, nullptr), "sane_init");
    s.managerOpen = true;
}

void CloseSourceManager()
{
    TState &s = state();
    // Tested first, because sane_exit ends the whole session and would take the open device handle
    // with it.
    if (s.sourceOpen)
        raise(QStringLiteral("Cannot Close Source Manager: A Source is Currently Open"));
    if (!s.managerOpen)
        return;
    // Must come before the unloading, which clears the pointer used here.
    s.lib.exit();
    s.managerOpen = false;
    UnloadTwainLibrary();
}

// Lists the devices, lets the chooser pick one and stores its name; the device itself is not
// opened. Without a chooser the current device is taken, or the first one if the current is not in
// the list.
void SelectSource(const TSourceChooser &choose)
{
    TState &s = state();
    requireManager();
    if (s.sourceOpen)
        raise(QStringLiteral("Source must not be open"));
    const SANE_Device **devices = nullptr;
    // The 0 asks for devices reached over the network as well as local ones.
    checkDsm(s.lib.getDevices(&devices, 0), "sane_get_devices");
    QStringList names;
    QList<QByteArray> ids;
    // The array ends with a null pointer and belongs to the library, so the names are copied. The
    // raw bytes are kept beside the readable text because sane_open needs the name exactly as it
    // was listed.
    for (int i = 0; devices && devices[i]; ++i) {
        ids << QByteArray(devices[i]->name);
        names << QString::fromLocal8Bit(devices[i]->name);
    }
    int current = ids.indexOf(s.source);
    if (current < 0 && !ids.isEmpty())
        current = 0;
    const int chosen = choose ? choose(names, current) : current;
    // No device at all: the chooser was empty, and there is nothing to acquire from. Said in
    // the user's words: no call of the library failed.
    if (ids.isEmpty())
        raise(drawing::TranslateText(QStringLiteral("Nessuno scanner trovato: collegare lo scanner o la fotocamera e riprovare")));
    // An index outside the list, for example -1 from a chooser that was cancelled, keeps the
    // earlier choice.
    if (chosen >= 0 && chosen < ids.size())
        s.source = ids[chosen];
}

// Opens the device chosen before; calling it again while one is open does nothing. The handle and
// the flag are stored only after sane_open succeeds, so a failure leaves the source closed.
void OpenSource()
{
    TState &s = state();
    requireManager();
    if (s.sourceOpen)
        return;
    // No choice has been made yet: the same kind of error is raised as for a failed open, with the
    // text for a source that was not found.
    if (s.source.isEmpty())
        raise(QStringLiteral("DSM Error at sane_open:\r") + TwainConditionText(3));
    SANE_Handle handle = nullptr;
    checkDsm(s.lib.open(s.source.constData(), &handle), "sane_open");
    s.device = handle;
    s.sourceOpen = true;
}

void CloseSource()
{
    TState &s = state();
    requireManager();
    if (!s.sourceOpen)
        return;
    s.lib.close(s.device);
    s.device = nullptr;
    s.sourceOpen = false;
}

// Starts the scan, which makes the first frame ready for reading. A repeated call does not start a
// second one.
void EnableSource()
{
    TState &s = state();
    requireSource();
    if (s.sourceEnabled)
        return;
    checkDs(s.lib.start(s.device), "sane_start");
    s.sourceEnabled = true;
}

void DisableSource()
{
    TState &s = state();
    requireSource();
    if (!s.sourceEnabled)
        return;
    // SANE wants this call at the end of a complete scan too, not only to break one off; it brings
    // the device back to rest.
    s.lib.cancel(s.device);
    s.sourceEnabled = false;
}

// Scans one picture from the chosen source; the manager must be open. True delivers the picture,
// false means that the scan was cancelled, and graphic is then unchanged. Other failures throw and
// leave the source to be disabled and closed by the caller.
bool StartAcquire(QImage &graphic)
{
    TState &s = state();
    OpenSource();
    EnableSource();
    TFrameAssembler frames;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    // One round for each frame. The first was already started by EnableSource, so sane_start is
    // called only from the second round on.
    for (bool first = true;; first = false) {
        if (!first) {
            // The next colour of a three-pass scan.
            const SANE_Status st = s.lib.start(s.device);
            if (st == kCancelled) {
                DisableSource();
                CloseSource();
                return false;
            }
            checkDs(st, "sane_start");
        }
        SANE_Parameters p{};
        // Asked again for each frame after its start, since the format changes from one colour to
        // the next.
        checkDs(s.lib.getParameters(s.device, &p), "sane_get_parameters");
        QByteArray bytes;
        // The number of lines can be unknown, which SANE gives as -1; the reserve only saves
        // reallocations, and the array grows as needed without it.
        if (p.lines > 0 && p.bytes_per_line > 0)
            bytes.reserve(qsizetype(p.lines) * p.bytes_per_line);
        for (;;) {
            SANE_Int got = 0;
            const SANE_Status st = s.lib.read(s.device, reinterpret_cast<SANE_Byte *>(chunk.data()),
                                              SANE_Int(chunk.size()), &got);
            // The end of a frame and a cancel arrive as statuses other than good, so both are
            // sorted out before checkDs, which would throw on them.
            if (st == kEof)
                break;
            if (st == kCancelled) {
                DisableSource();
                CloseSource();
                return false;
            }
            checkDs(st, "sane_read");
            // A read may deliver fewer bytes than the buffer holds; only the first got bytes are
            // new.
            bytes.append(chunk.constData(), got);
        }
        if (!frames.add(p, bytes))
            raise(QStringLiteral("DS Error at sane_read:\r") + TwainConditionText(10));
        // Grey and RGB scans normally end after one frame; a three-pass scan sets this flag on its
        // third.
        if (p.last_frame)
            break;
    }
    graphic = frames.take();
    DisableSource();
    CloseSource();
    return true;
}

bool ManagerOpen()
{
    return state().managerOpen;
}

bool SourceOpen()
{
    return state().sourceOpen;
}

bool SourceEnabled()
{
    return state().sourceEnabled;
}

// Gives the chosen device's name whether or not it is open, since closing the source does not
// clear the choice.
QString SourceName()
{
    return QString::fromLocal8Bit(state().source);
}

} // namespace kelvast::scanners
