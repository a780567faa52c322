/*
 * Acts as the CAD server in tests: it answers the interface calls of a client, writes a text line
 * for them into Calls, and draws, opens or prints nothing. The interface methods pass through
 * record, which logs the name and arguments, picks the status the test has set up and fills in the
 * error text; a negative status makes a method return before it stores state or writes its
 * outputs. On success, outputs come from fields the test can preset, from nextHandle, or are zero,
 * false or empty. In the other direction, PressMouse and SendCode play the server's messages to
 * the client, using the receiver, codes and point counters left by set_handle_Mouse and
 * Inizia_Input_Punti. Failures, hooks and preset answers must therefore be in place before the
 * client makes the call they concern.
 */
#include "support/core/RecordingKelvast.h"

#include <cmath>

namespace testsupport {

using namespace kelvast;
using namespace platform;

// Gives the shortest general form for logged numbers, so a test can write an expected line by
// hand: 3.0 becomes "3" and 0.5 becomes "0.5".
QString TRecordingKelvast::num(double v)
{
    // Negative zero compares equal to zero, so both signs take this branch and give the same text.
    if (v == 0)
        return QStringLiteral("0"); // no "-0" in logs
    // Ten significant digits hide the noise of binary arithmetic: 0.1 + 0.2 is logged as "0.3".
    // The limit also cuts long values, so 1234567.89012 becomes "1234567.89", and two numbers that
    // differ beyond the tenth digit look the same in the log.
    return QString::number(v, 'g', 10);
}

// Filters the log by method name and returns the whole matching lines in call order, arguments
// included. A name that was not called gives an empty list, so the size of the result is the
// number of logged calls.
QStringList TRecordingKelvast::CallsOf(const QString &name) const
{
    QStringList out;
    // The bracket is part of the search text because some names begin with another name. Without
    // it, asking for "Stampa_file" would also return the lines of "Stampa_file_PAGINA", and
    // "Esegui_Comandi" those of "Esegui_Comandi1".
    const QString head = name + QLatin1Char('(');
    for (const QString &c : Calls)
        if (c.startsWith(head))
            out << c;
    return out;
}

// Feeds FailAsTheModuleDoes, which marks the names returned here as not implemented; an empty list
// leaves Failing unchanged. A name listed here has to match the text its method passes to record
// exactly, because Failing is searched with that text.
QStringList TRecordingKelvast::MembersMissingInTheModule()
{
    return {};
}

// Works through the Failing table, so a listed method is still logged and counted but returns
// E_NOTIMPL and leaves its outputs alone. An entry set through FailNthCall still takes precedence
// for its one call, since record looks at that table first.
void TRecordingKelvast::FailAsTheModuleDoes()
{
    for (const QString &m : MembersMissingInTheModule())
        Failing.insert(m, E_NOTIMPL);
}

// Follows the COM contract for handing out interfaces: the caller owns one reference for each
// successful query and has to release it. Queries don't pass through record, so they leave no line
// in Calls and can't be made to fail through Failing.
int32_t TRecordingKelvast::QueryInterface(const TGuid &iid, void **out)
{
    // There is nowhere to store an answer, so this test has to come before the branches that write
    // through out.
    if (!out)
        return E_POINTER;
    // IUnknown is answered with the IComKelvast pointer. COM compares IUnknown pointers to decide
    // whether two interfaces belong to one object, so this answer has to stay the same for the
    // life of the object.
    if (iid == IComKelvast::iid || iid == IUnknown::iid) {
        *out = static_cast<IComKelvast *>(this);
        // The reference is counted before the pointer leaves the method; without it the client's
        // later Release would drop a reference it was not given.
        AddRef();
        return S_OK;
    }
    // The cast selects the other base of this object. With several bases the address can differ
    // from the one given for IComKelvast, so storing plain this through the untyped out pointer
    // would make the client call through the wrong table of methods.
    if (iid == kelvast::IKelvastPrintSeries::iid) {
        *out = static_cast<kelvast::IKelvastPrintSeries *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    // COM asks for a null pointer next to E_NOINTERFACE, so a client that tests the pointer rather
    // than the status also sees the refusal.
    return E_NOINTERFACE;
}

// Sends one code to a client window: the code is noted in Sent and then handed to the Deliver
// hook. The result is the hook's answer, so it is false when no hook is set, although the Sent
// line has been written by then.
bool TRecordingKelvast::SendCode(THwnd receiver, int code)
{
    // A zero handle means that no receiver is registered. The method leaves before it touches
    // PointCode or Sent, so a test can tell from Sent that nothing went out.
    if (receiver == 0)
        return false;
    // The end of a sequence ends the client's point input on the server's side too.
    if (code == 253 && receiver == InputReceiver)
        PointCode = 0;
    // PointCode is reset and the line is written before Deliver runs. A handler may start a new
    // point input while it is processing 253; resetting afterwards would wipe the code of that new
    // input. Code 253 for window 42 is noted as "253 -> 42".
    Sent << QString::number(code) + QStringLiteral(" -> ") + QString::number(receiver);
    return Deliver && Deliver(receiver, code);
}

// Plays a click of the user at a world position. Without a running point input it sends the plain
// mouse code; otherwise it stores the point, sends the point code and ends the input once enough
// points were given. With two points wanted, the first press sends the point code, the second
// sends it again followed by 253, and a third is a plain click again.
bool TRecordingKelvast::PressMouse(double x, double y, double z)
{
    // Stored before anything is sent, because a client that handles the message may ask get_XW,
    // get_YW and get_ZW for the position while SendCode is still running.
    World = {x, y, z};
    if (PointCode == 0)
        return SendCode(InputReceiver, MouseCode);
    // The counter is raised before it is used, so clicked points are numbered from 1: the first
    // press after Inizia_Input_Punti goes to slot 1 and slot 0 keeps what it had. A client has to
    // read them with Get_Punto(1), Get_Punto(2) and so on.
    const auto index = static_cast<size_t>(++PointsGiven);
    // The buffer grows just far enough to hold the slot and does not shrink. For the first point
    // index is 1, so an empty buffer is resized to 2, with slot 0 filled with zeros.
    if (PointBuffer.size() <= index)
        PointBuffer.resize(index + 1, {0, 0, 0});
    // The point has to be in the buffer before its code is sent, since the handler may call
    // Get_Punto at once.
    PointBuffer[index] = {x, y, z};
    const bool sent = SendCode(InputReceiver, PointCode);
    // Both counters are read again after the delivery. If the handler has started another input
    // meanwhile, PointsGiven is back at 0 and is compared with the new PointsWanted. A wanted
    // count of 1 or less ends the input with the first press.
    if (PointsGiven >= PointsWanted)
        SendCode(InputReceiver, 253);
    // Reports how the point code was received, not the closing 253, so a test sees the same kind
    // of answer for the last point as for the ones before it.
    return sent;
}

// Formats the floating-point arguments of the logged calls. RealDecimals selects the form: a
// negative value keeps the general form of num, while zero or more gives a fixed number of
// decimals, so 3.14159 with RealDecimals 2 is logged as "3.14".
QString TRecordingKelvast::real(double v) const
{
    if (RealDecimals < 0)
        return num(v);
    // The sign has to be judged on the finished text, as rounding can turn a small negative number
    // into a zero: -0.004 with two decimals gives "-0.00", which parses as 0 and becomes "0.00".
    // For -0.006 the text is "-0.01" and the sign stays.
    QString text = QString::number(v, 'f', RealDecimals);
    // A value that rounds to zero is logged without its sign.
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0)
        text.remove(0, 1);
    return text;
}

// Arranges a status for one particular call of a method. One entry is kept per name, so a second
// request for the same method replaces the first. The number is compared with the running count in
// record, which includes earlier calls: if a method has been called three times, n = 4 hits the
// next call. Counting starts at 1, so n = 0 matches no call.
void TRecordingKelvast::FailNthCall(const QString &member, int n, int32_t status)
{
    m_failNth.insert(member, {n, status});
}

// Shared path of the interface methods: it logs the call, runs the hook, counts the call, chooses
// the status and sets the COM error text. The name given here is the key of the log, the counters
// and the failure tables, so a method has to pass one spelling that tests can rely on.
int32_t TRecordingKelvast::record(const QString &name, const QString &args)
{
    // Logged before the status is known, so calls that fail show up in Calls as well. A method
    // without arguments gives an empty pair of brackets, for example "Ridisegna()".
    Calls << name + QLatin1Char('(') + args + QLatin1Char(')');
    // The hook sees the line just added. As it runs before the status is chosen, it can still add
    // an entry to Failing and so decide the result of this very call.
    if (OnCall)
        OnCall(Calls.last());
    // A name not seen before starts at 0 in the table, so its first call gets the count 1. The
    // count is kept per method: calls of Zoom_ex don't move the count of Ridisegna.
    const int count = ++m_callCounts[name];
    const auto nth = m_failNth.constFind(name);
    // The entry for this exact call wins over the general one, even when its status is a success.
    // With Failing set for Ridisegna and FailNthCall("Ridisegna", 2, S_OK), the first and third
    // calls fail and the second succeeds. A name found in neither table gives S_OK.
    const int32_t status = nth != m_failNth.constEnd() && nth->first == count ? nth->second : Failing.value(name, S_OK);
    // Clearing comes first on each call; otherwise the text of an earlier failure could be read by
    // the client as the reason for a later one that has no text of its own.
    platform::clearErrorInfo();
    // An entry in FailureTexts does not make a call fail. It is used when the chosen status is
    // already a failure, so text and status have to be set up separately.
    if (platform::failed(status) && FailureTexts.contains(name))
        platform::setErrorInfo(status, FailureTexts.value(name));
    return status;
}

// Logs the parent handle as a plain number, creates no window and hands back 0 as the result, so a
// client can't use the returned handle as a real window.
int32_t TRecordingKelvast::init_Cadform(THwnd parent, bool bordi, THwnd * Value)
{
    const int32_t st = record(QStringLiteral("init_Cadform"), QString::number(parent) + QStringLiteral(", ") + flag(bordi));
    // In COM a negative status is a failure and the rest, S_FALSE included, count as success. On
    // failure Value is left untouched, so a client that reads it anyway sees its own earlier
    // content.
    if (st < 0)
        return st;
    if (Value) *Value = 0;
    return st;
}

int32_t TRecordingKelvast::Versione_OleI(int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Versione_OleI"), QString());
    if (st < 0)
        return st;
    // The version a client needs to bind (a test that wants an old server makes it fail).
    if (Value) *Value = kelvast::kInterfaceVersion;
    return st;
}

// Stands for the methods that have neither outputs nor state: the log line and the status are the
// whole effect. Whether the window was shown can be learned from Calls, as no field follows it.
int32_t TRecordingKelvast::mostra()
{
    const int32_t st = record(QStringLiteral("mostra"), QString());
    if (st < 0)
        return st;
    return st;
}

// Returns as soon as the call is logged, with no message loop, so a test is not held up as it
// would be by a real modal window. What the user does in the meantime has to be played from the
// OnCall hook.
int32_t TRecordingKelvast::mostra_modale()
{
    const int32_t st = record(QStringLiteral("mostra_modale"), QString());
    if (st < 0)
        return st;
    return st;
}

// Logged apart from mostra and with no check that the window was shown before. A test that cares
// about the order has to compare the positions of the two lines in Calls.
int32_t TRecordingKelvast::nascondi()
{
    const int32_t st = record(QStringLiteral("nascondi"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::massimizza()
{
    const int32_t st = record(QStringLiteral("massimizza"), QString());
    if (st < 0)
        return st;
    return st;
}

// No window state is kept, so a call is accepted and logged even when massimizza has not come
// before it.
int32_t TRecordingKelvast::normale()
{
    const int32_t st = record(QStringLiteral("normale"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Ridisegna_finestra()
{
    const int32_t st = record(QStringLiteral("Ridisegna_finestra"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Finestra_in_Primopiano()
{
    const int32_t st = record(QStringLiteral("Finestra_in_Primopiano"), QString());
    if (st < 0)
        return st;
    return st;
}

// Drawing is not really suspended and the calls are not counted as a nesting depth. To see that a
// client switches updates on again, compare the number of lines CallsOf returns for this name and
// for Aggiorna_foglio.
int32_t TRecordingKelvast::Non_aggiorna_foglio()
{
    const int32_t st = record(QStringLiteral("Non_aggiorna_foglio"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Aggiorna_foglio()
{
    const int32_t st = record(QStringLiteral("Aggiorna_foglio"), QString());
    if (st < 0)
        return st;
    return st;
}

// Keeps the window in MainReceiver, apart from InputReceiver. PressMouse and Enter_Sequenza_Input
// send to InputReceiver, so registering a window here does not make it receive clicks.
int32_t TRecordingKelvast::set_handle(THwnd h_ric)
{
    const int32_t st = record(QStringLiteral("set_handle"), QString::number(h_ric));
    if (st < 0)
        return st;
    // Reached on success alone: after a registration that was told to fail, the earlier receiver
    // stays in force.
    MainReceiver = h_ric;
    return st;
}

// Registers the window and the code for plain clicks. A call made during a point input also
// redirects that input, so its remaining points go to the new window with the new code, while
// PointsGiven and PointsWanted carry on unchanged.
int32_t TRecordingKelvast::set_handle_Mouse(THwnd h_ric_mouse, int32_t Ole_mess_mouse_giu)
{
    const int32_t st = record(QStringLiteral("set_handle_Mouse"), QString::number(h_ric_mouse) + QStringLiteral(", ") + QString::number(Ole_mess_mouse_giu));
    if (st < 0)
        return st;
    // The code is stored in full in MouseCode, while a running input takes its low 16 bits:
    // 0x10401 stays as it is for plain clicks but becomes 0x0401 as point code. Without a running
    // input PointCode has to stay 0, because PressMouse takes a nonzero value as a sign that
    // points are wanted.
    InputReceiver = h_ric_mouse;
    MouseCode = Ole_mess_mouse_giu;
    // The CAD window keeps one receiver and one code: a registration while a point input runs
    // also changes the code its next points are sent with.
    if (PointCode != 0)
        PointCode = Ole_mess_mouse_giu & 0xFFFF;
    return st;
}

int32_t TRecordingKelvast::set_salto_riga_formule(const QString & salto)
{
    const int32_t st = record(QStringLiteral("set_salto_riga_formule"), txt(salto));
    if (st < 0)
        return st;
    return st;
}

// The prototype name is logged and no state is reset: points, symbols, the command text and a
// running point input survive a new drawing. A test that needs a fresh start has to use a new
// object or set the fields itself.
int32_t TRecordingKelvast::Nuovo_disegno(const QString & proto)
{
    const int32_t st = record(QStringLiteral("Nuovo_disegno"), txt(proto));
    if (st < 0)
        return st;
    return st;
}

// No file is written, so a test can pass a path that does not exist and check the name in the log,
// but it can't look for the saved drawing on disk afterwards.
int32_t TRecordingKelvast::Salva_disegno(const QString & nomef)
{
    const int32_t st = record(QStringLiteral("Salva_disegno"), txt(nomef));
    if (st < 0)
        return st;
    return st;
}

// The file is not looked for, so a missing one does not produce an error by itself. To test that
// case, enter a failing status for this name in Failing, with a message in FailureTexts if the
// client shows one.
int32_t TRecordingKelvast::Apri_disegno(const QString & nomef, const QString & proto)
{
    const int32_t st = record(QStringLiteral("Apri_disegno"), txt(nomef) + QStringLiteral(", ") + txt(proto));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Apri_disegno_riga_comando(const QString & nomef)
{
    const int32_t st = record(QStringLiteral("Apri_disegno_riga_comando"), txt(nomef));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Zoom_ex()
{
    const int32_t st = record(QStringLiteral("Zoom_ex"), QString());
    if (st < 0)
        return st;
    return st;
}

// The corners are logged in the order received, without sorting them into a minimum and a maximum,
// so a client that passes them the other way round can be recognised in the log.
int32_t TRecordingKelvast::Zoom_finestra(double x1, double y1, double x2, double y2)
{
    const int32_t st = record(QStringLiteral("Zoom_finestra"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Ridisegna()
{
    const int32_t st = record(QStringLiteral("Ridisegna"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::set_Tab_Modifica(bool bflag)
{
    const int32_t st = record(QStringLiteral("set_Tab_Modifica"), flag(bflag));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::set_Tab_VXK(bool bflag)
{
    const int32_t st = record(QStringLiteral("set_Tab_VXK"), flag(bflag));
    if (st < 0)
        return st;
    return st;
}

// Shares neither a log name nor a value with SetScalaLetturaDXF, though both take a scale. An
// expectation on one is not met by a call of the other.
int32_t TRecordingKelvast::set_scala_lettura_DXF(double scala)
{
    const int32_t st = record(QStringLiteral("set_scala_lettura_DXF"), real(scala));
    if (st < 0)
        return st;
    return st;
}

// Measures nothing: a successful call gives length 0 for a text of whatever length and size.
// Layout code that places something after the text will put it at the start point, which a test
// has to expect in the coordinates it compares.
int32_t TRecordingKelvast::Lunghezza_stringa(double DIM, const QString & S, double * Value)
{
    const int32_t st = record(QStringLiteral("Lunghezza_stringa"), real(DIM) + QStringLiteral(", ") + txt(S));
    if (st < 0)
        return st;
    if (Value) *Value = 0;
    return st;
}

// Height 0 is returned for the same reason as in Lunghezza_stringa; together they make a text box
// without extent.
int32_t TRecordingKelvast::Altezza_stringa(double DIM, const QString & S, double * Value)
{
    const int32_t st = record(QStringLiteral("Altezza_stringa"), real(DIM) + QStringLiteral(", ") + txt(S));
    if (st < 0)
        return st;
    if (Value) *Value = 0;
    return st;
}

int32_t TRecordingKelvast::setta_stampante()
{
    const int32_t st = record(QStringLiteral("setta_stampante"), QString());
    if (st < 0)
        return st;
    return st;
}

// Belongs to the second interface that QueryInterface hands out, but shares the log, counters and
// failure tables with the rest. So the order of series calls and page prints can be read from one
// list.
int32_t TRecordingKelvast::BeginPrintSeries()
{
    return record(QStringLiteral("BeginPrintSeries"), QString());
}

// Does not check that a series was begun. If BeginPrintSeries is made to fail and the client still
// ends the series, both lines are in Calls and a test can detect it.
int32_t TRecordingKelvast::EndPrintSeries()
{
    return record(QStringLiteral("EndPrintSeries"), QString());
}

int32_t TRecordingKelvast::Pagina_di_prova()
{
    const int32_t st = record(QStringLiteral("Pagina_di_prova"), QString());
    if (st < 0)
        return st;
    return st;
}

// Prints nothing and doesn't look for the files. The five arguments are logged in parameter order,
// with the scale through real, so 0.5 is "0.5" with general formatting and "0.50" with two
// decimals, while the sheet rotation stays a plain integer.
int32_t TRecordingKelvast::Stampa_file(const QString & proto, const QString & nomefile, double scala, bool colore, int32_t rot_foglio)
{
    const int32_t st = record(QStringLiteral("Stampa_file"), txt(proto) + QStringLiteral(", ") + txt(nomefile) + QStringLiteral(", ") + real(scala) + QStringLiteral(", ") + flag(colore) + QStringLiteral(", ") + QString::number(rot_foglio));
    if (st < 0)
        return st;
    return st;
}

// Takes the same arguments as Stampa_file and logs them in the same order, so the method name is
// what tells the two apart in the log.
int32_t TRecordingKelvast::Stampa_file_PAGINA(const QString & proto, const QString & nomefile, double scala, bool colore, int32_t rot_foglio)
{
    const int32_t st = record(QStringLiteral("Stampa_file_PAGINA"), txt(proto) + QStringLiteral(", ") + txt(nomefile) + QStringLiteral(", ") + real(scala) + QStringLiteral(", ") + flag(colore) + QStringLiteral(", ") + QString::number(rot_foglio));
    if (st < 0)
        return st;
    return st;
}

// Moves no cursor: World stays as PressMouse left it, so get_XW and its companions don't return
// the position passed here.
int32_t TRecordingKelvast::set_pos_Cursor_w(double x, double y, double z)
{
    const int32_t st = record(QStringLiteral("set_pos_Cursor_w"), real(x) + QStringLiteral(", ") + real(y) + QStringLiteral(", ") + real(z));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::set_mostra_nascondi_cursore_w(bool mostra)
{
    const int32_t st = record(QStringLiteral("set_mostra_nascondi_cursore_w"), flag(mostra));
    if (st < 0)
        return st;
    return st;
}

// Puts a point into the slot the client names, in the buffer that PressMouse fills and Get_Punto
// reads. Slots count from 0 here, whereas clicked points start at 1, so a later point input
// overwrites slot 1 and upward but not slot 0.
int32_t TRecordingKelvast::set_punto(double x, double y, double z, int32_t i)
{
    const int32_t st = record(QStringLiteral("set_punto"), real(x) + QStringLiteral(", ") + real(y) + QStringLiteral(", ") + real(z) + QStringLiteral(", ") + QString::number(i));
    if (st < 0)
        return st;
    // A negative index is logged and reported as a success but stores nothing; used as a slot
    // number it would turn into a huge unsigned value.
    if (i >= 0) {
        // Slots may be set out of order. With a buffer of 2 and i = 4 the size becomes 5, slots 2
        // and 3 are filled with zeros and slot 4 gets the point. A lower index set later leaves
        // the size alone.
        if (static_cast<size_t>(i) >= PointBuffer.size())
            PointBuffer.resize(static_cast<size_t>(i) + 1);
        PointBuffer[static_cast<size_t>(i)] = {x, y, z};
    }
    return st;
}

// First of the drawing methods that answer with a handle. The handle is taken from nextHandle when
// the call succeeded and the client passed a place for it, so a call that fails or passes null
// takes none.
int32_t TRecordingKelvast::traccia_Nodo(double x1, double y1, double z1, int32_t numero, double dim1, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_Nodo"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + QString::number(numero) + QStringLiteral(", ") + real(dim1) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Coordinates go through real, layer and mode through plain integer formatting. A line from the
// origin to (3, 4, 0) on layer 1 with mode 0 is logged as "traccia_retta(0, 0, 0, 3, 4, 0, 1, 0)",
// and with two decimals just the six coordinates change to "0.00", "3.00" and "4.00".
int32_t TRecordingKelvast::traccia_retta(double x1, double y1, double z1, double x2, double y2, double z2, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_retta"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// The text sits fourth in the log, between the insertion point and the size. Since a text may
// itself contain commas, splitting the line at ", " is not a reliable way to reach the arguments
// after it.
int32_t TRecordingKelvast::traccia_Testo(double x1, double y1, double z1, const QString & scr, double DIM, double rot, bool opaco, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_Testo"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + txt(scr) + QStringLiteral(", ") + real(DIM) + QStringLiteral(", ") + real(rot) + QStringLiteral(", ") + flag(opaco) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// The four corners are logged in the order given, with no test for coinciding or crossing points,
// so the log shows the winding the client chose.
int32_t TRecordingKelvast::traccia_3D_QUAD(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, double x4, double y4, double z4, bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_3D_QUAD"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + real(x3) + QStringLiteral(", ") + real(y3) + QStringLiteral(", ") + real(z3) + QStringLiteral(", ") + real(x4) + QStringLiteral(", ") + real(y4) + QStringLiteral(", ") + real(z4) + QStringLiteral(", ") + flag(flag_pieno) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::traccia_3D_TRIA(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_3D_TRIA"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + real(x3) + QStringLiteral(", ") + real(y3) + QStringLiteral(", ") + real(z3) + QStringLiteral(", ") + flag(flag_pieno) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::traccia_Arco2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_Arco2D"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + real(x3) + QStringLiteral(", ") + real(y3) + QStringLiteral(", ") + real(z3) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::traccia_Cerchio2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_Cerchio2D"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + real(x3) + QStringLiteral(", ") + real(y3) + QStringLiteral(", ") + real(z3) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// The points are not arguments: npunti is just a number in the log. It is not compared with
// PointBuffer, and the buffer is neither read nor emptied. To check the curve itself, look at the
// set_punto lines before this one or at the buffer.
int32_t TRecordingKelvast::traccia_Spline_Fitting(int32_t TipoSpline, bool chiusa, int32_t npunti, int32_t sudd, double Dascissa, int32_t layer, const QString & Commento, double dimtxt, bool Blocco, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_Spline_Fitting"), QString::number(TipoSpline) + QStringLiteral(", ") + flag(chiusa) + QStringLiteral(", ") + QString::number(npunti) + QStringLiteral(", ") + QString::number(sudd) + QStringLiteral(", ") + real(Dascissa) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + txt(Commento) + QStringLiteral(", ") + real(dimtxt) + QStringLiteral(", ") + flag(Blocco) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// The log line holds sixteen arguments: six coordinates, the two texts at places 7 and 8, three
// numbers, the block flag, and four integers ending with the mode. No distance is worked out, so
// the measured value does not appear.
int32_t TRecordingKelvast::traccia_quotatura(double x1, double y1, double z1, double x2, double y2, double z2, const QString & prefisso, const QString & postfisso, double DIM, double scala, double offset, bool flag_blocco, int32_t cifre, int32_t layer, int32_t tipoq, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_quotatura"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + txt(prefisso) + QStringLiteral(", ") + txt(postfisso) + QStringLiteral(", ") + real(DIM) + QStringLiteral(", ") + real(scala) + QStringLiteral(", ") + real(offset) + QStringLiteral(", ") + flag(flag_blocco) + QStringLiteral(", ") + QString::number(cifre) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(tipoq) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Opens nothing that Fine_Blocco would look for: blocks are not tracked and entities logged in
// between are not tied to the handle. The name is not added to GroupNames either, so
// estrai_nome_gruppo_da_testa knows it only if the test puts it there.
int32_t TRecordingKelvast::Nuovo_Blocco(const QString & n_blocco, int32_t gestore, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Nuovo_Blocco"), txt(n_blocco) + QStringLiteral(", ") + QString::number(gestore) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Takes its own value from nextHandle instead of repeating the one given by Nuovo_Blocco. A client
// has to keep whichever of the two it means to use.
int32_t TRecordingKelvast::Fine_Blocco(int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Fine_Blocco"), QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Like blocks, an open polyline is not remembered. The pairing with Fine_polilinea and the lines
// drawn between them can be seen from the order in Calls.
int32_t TRecordingKelvast::Nuova_polilinea(int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Nuova_polilinea"), QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::Fine_polilinea(int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Fine_polilinea"), QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Here contorno is logged last, after flag_modo, while Poligono has its flag before the mode. An
// expected line for one can't be reused for the other by changing the name.
int32_t TRecordingKelvast::Campitura(int32_t npunti, const QString & scr, double DIM, int32_t layer, int32_t flag_modo, bool contorno, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Campitura"), QString::number(npunti) + QStringLiteral(", ") + txt(scr) + QStringLiteral(", ") + real(DIM) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo) + QStringLiteral(", ") + flag(contorno));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Like the hatch, it takes the number of points but not the points. They stay in PointBuffer
// afterwards, so a following shape with more points would still find the old ones in the slots the
// client did not set again.
int32_t TRecordingKelvast::Poligono(int32_t npunti, const QString & scr, double DIM, int32_t layer, bool Blocco, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Poligono"), QString::number(npunti) + QStringLiteral(", ") + txt(scr) + QStringLiteral(", ") + real(DIM) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + flag(Blocco) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Leaves the stored points and the last click where they are; the displacement is visible as the
// two logged points and is not applied to anything.
int32_t TRecordingKelvast::Trasla_Oggetti(double x1, double y1, double z1, double x2, double y2, double z2)
{
    const int32_t st = record(QStringLiteral("Trasla_Oggetti"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2));
    if (st < 0)
        return st;
    return st;
}

// Lets a test supply the fillet through FilletAnswer. Nine of the pointers carry three points in
// and out; centre, angles and Value are outputs. The log line holds the radius alone, so the
// points have to be checked inside the hook. Without a hook, or with one of the nine pointers
// null, the outputs that were given become zero and Value becomes false.
int32_t TRecordingKelvast::Calcola_Raccordo_circolare(double * x1, double * y1, double * z1, double * xv, double * yv, double * zv, double * x2, double * y2, double * z2, double * xc, double * yc, double * zc, double * ang1, double * ang2, double raggio, bool * Value)
{
    const int32_t st = record(QStringLiteral("Calcola_Raccordo_circolare"), real(raggio));
    if (st < 0)
        return st;
    // The points are copied before the outputs are zeroed, because the same variables serve for
    // both; read afterwards, they would give the hook nothing but zeros. A null pointer counts as
    // 0.
    const double in[9] = {x1 ? *x1 : 0, y1 ? *y1 : 0, z1 ? *z1 : 0, xv ? *xv : 0, yv ? *yv : 0,
                          zv ? *zv : 0, x2 ? *x2 : 0, y2 ? *y2 : 0, z2 ? *z2 : 0};
    if (x1) *x1 = 0;
    if (y1) *y1 = 0;
    if (z1) *z1 = 0;
    if (xv) *xv = 0;
    if (yv) *yv = 0;
    if (zv) *zv = 0;
    if (x2) *x2 = 0;
    if (y2) *y2 = 0;
    if (z2) *z2 = 0;
    if (xc) *xc = 0;
    if (yc) *yc = 0;
    if (zc) *zc = 0;
    if (ang1) *ang1 = 0;
    if (ang2) *ang2 = 0;
    if (Value) *Value = false;
    // The nine pointers are tested together as the loop below writes through them without a
    // further check. The outputs for centre, angles and Value stay optional and are tested one by
    // one.
    if (FilletAnswer && x1 && y1 && z1 && xv && yv && zv && x2 && y2 && z2) {
        // The hook works on a second copy, so in keeps the client's values even if the hook
        // changes some points and then refuses.
        double pts[9] = {in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8]};
        double c[3] = {0, 0, 0};
        double a1 = 0, a2 = 0;
        const bool ok = FilletAnswer(pts, raggio, c, a1, a2);
        double *outs[9] = {x1, y1, z1, xv, yv, zv, x2, y2, z2};
        // On success the moved points go back to the client; on refusal it gets its own points
        // back. With x1 = 10 and a hook that sets pts[0] to 12, the client reads 12 if the hook
        // returns true and 10 if it returns false.
        for (int i = 0; i < 9; ++i)
            *outs[i] = ok ? pts[i] : in[i];
        // Centre and angles are written whatever the hook returned, so after a refusal they hold
        // what it left in them, or 0 if it set nothing. Value tells the client whether they count.
        if (xc) *xc = c[0];
        if (yc) *yc = c[1];
        if (zc) *zc = c[2];
        if (ang1) *ang1 = a1;
        if (ang2) *ang2 = a2;
        if (Value) *Value = ok;
    }
    return st;
}

// Logged and finished at once, for modal and modeless requests alike. A choice by the user is
// played by setting CurrentSymbol, for example from OnCall.
int32_t TRecordingKelvast::Mostra_dialogo_simb(bool modale)
{
    const int32_t st = record(QStringLiteral("Mostra_dialogo_simb"), flag(modale));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Nascondi_dialogo_simb()
{
    const int32_t st = record(QStringLiteral("Nascondi_dialogo_simb"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Nuovo_file_simboli(const QString & nomef)
{
    const int32_t st = record(QStringLiteral("Nuovo_file_simboli"), txt(nomef));
    if (st < 0)
        return st;
    return st;
}

// The file is not read and Symbols keeps its content. The list has to be filled by the test,
// independent of the name passed here or to Nuovo_file_simboli.
int32_t TRecordingKelvast::apri_file_simboli(const QString & nomef)
{
    const int32_t st = record(QStringLiteral("apri_file_simboli"), txt(nomef));
    if (st < 0)
        return st;
    return st;
}

// Looks up CurrentSymbol in Symbols. An index outside the list, such as -1 or an index left over
// after the list was shortened, gives an empty name with a success status.
int32_t TRecordingKelvast::Nome_simbolo_corr(QString * Value)
{
    const int32_t st = record(QStringLiteral("Nome_simbolo_corr"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = (CurrentSymbol >= 0 && CurrentSymbol < Symbols.size()) ? Symbols[CurrentSymbol] : QString();
    return st;
}

// Selects by position, counted from 0. With three symbols, 2 is accepted and 3 is refused. A
// refusal is reported through Value, not the status, and the earlier selection stays.
int32_t TRecordingKelvast::seleziona_simbolo(int32_t ind, bool * Value)
{
    const int32_t st = record(QStringLiteral("seleziona_simbolo"), QString::number(ind));
    if (st < 0)
        return st;
    const bool found = ind >= 0 && ind < Symbols.size();
    if (found)
        CurrentSymbol = ind;
    if (Value) *Value = found;
    return st;
}

// Selects by exact name, case included. If the name occurs twice the first position wins. A name
// that is not found gives -1 from indexOf, which is reported as false and does not reach
// CurrentSymbol.
int32_t TRecordingKelvast::Seleziona_simbolo_daSTR(const QString & nome, bool * Value)
{
    const int32_t st = record(QStringLiteral("Seleziona_simbolo_daSTR"), txt(nome));
    if (st < 0)
        return st;
    const int found = static_cast<int>(Symbols.indexOf(nome));
    if (found >= 0)
        CurrentSymbol = found;
    if (Value) *Value = found >= 0;
    return st;
}

// Returns the index as it stands without checking it against the list, so it can report a number
// for which Nome_simbolo_corr gives an empty name.
int32_t TRecordingKelvast::numero_simbolo_cor(int32_t * Value)
{
    const int32_t st = record(QStringLiteral("numero_simbolo_cor"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = CurrentSymbol;
    return st;
}

int32_t TRecordingKelvast::numero_simboli(int32_t * Value)
{
    const int32_t st = record(QStringLiteral("numero_simboli"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = static_cast<int32_t>(Symbols.size());
    return st;
}

// Hands out a handle without looking for the name in Symbols or changing the selection, so an
// unknown symbol is not refused. The layer is logged as the second argument, between the source
// and target group.
int32_t TRecordingKelvast::Traccia_simbolo_danome(const QString & gruppo_source, int32_t layer, const QString & gruppo_target, const QString & nome_field, const QString & valore, double x, double y, double z, double sx, double sy, double sz, double Rz, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Traccia_simbolo_danome"), txt(gruppo_source) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + txt(gruppo_target) + QStringLiteral(", ") + txt(nome_field) + QStringLiteral(", ") + txt(valore) + QStringLiteral(", ") + real(x) + QStringLiteral(", ") + real(y) + QStringLiteral(", ") + real(z) + QStringLiteral(", ") + real(sx) + QStringLiteral(", ") + real(sy) + QStringLiteral(", ") + real(sz) + QStringLiteral(", ") + real(Rz) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Measures no distances and does not filter by name: the answer is NearestGroup, whatever point is
// passed. With NearestGroup 7 and a name stored in GroupNames under 7, a client gets 7 here and
// that name from estrai_nome_gruppo_da_testa.
int32_t TRecordingKelvast::seleziona_Gruppo_vicino(double x, double y, double z, const QString & nome_gruppo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("seleziona_Gruppo_vicino"), real(x) + QStringLiteral(", ") + real(y) + QStringLiteral(", ") + real(z) + QStringLiteral(", ") + txt(nome_gruppo));
    if (st < 0)
        return st;
    if (Value) *Value = NearestGroup;
    return st;
}

// The answer is taken from nextHandle and is not derived from testa, so a client must not expect
// the number it passed in.
int32_t TRecordingKelvast::seleziona_Gruppo_da_Testa(int32_t testa, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("seleziona_Gruppo_da_Testa"), QString::number(testa));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// An unknown handle gives an empty name and a success status, since value returns a default for a
// missing key.
int32_t TRecordingKelvast::estrai_nome_gruppo_da_testa(int32_t testa, QString * Value)
{
    const int32_t st = record(QStringLiteral("estrai_nome_gruppo_da_testa"), QString::number(testa));
    if (st < 0)
        return st;
    if (Value) *Value = GroupNames.value(testa);
    return st;
}

// The entry in GroupNames is not removed, so the name can still be read after the group was
// deleted. A test that depends on its absence has to remove the entry itself.
int32_t TRecordingKelvast::Elimina_Gruppo_entita(int32_t loc_mem)
{
    const int32_t st = record(QStringLiteral("Elimina_Gruppo_entita"), QString::number(loc_mem));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Esplodi_Gruppo_entita(int32_t loc_mem)
{
    const int32_t st = record(QStringLiteral("Esplodi_Gruppo_entita"), QString::number(loc_mem));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Oleset_dir_VXK(const QString & a_dir_dati_vxk, const QString & a_dir_prog_vxk)
{
    const int32_t st = record(QStringLiteral("Oleset_dir_VXK"), txt(a_dir_dati_vxk) + QStringLiteral(", ") + txt(a_dir_prog_vxk));
    if (st < 0)
        return st;
    return st;
}

// Gives 0 even after a click; get_y and get_z do the same. The position of the last PressMouse is
// available from get_XW, get_YW and get_ZW.
int32_t TRecordingKelvast::get_x(double * Value)
{
    const int32_t st = record(QStringLiteral("get_x"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = 0;
    return st;
}

int32_t TRecordingKelvast::get_y(double * Value)
{
    const int32_t st = record(QStringLiteral("get_y"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = 0;
    return st;
}

int32_t TRecordingKelvast::get_z(double * Value)
{
    const int32_t st = record(QStringLiteral("get_z"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = 0;
    return st;
}

// Returns the first coordinate of the last PressMouse. During a delivery this is already the point
// being reported, because World is set before the code is sent.
int32_t TRecordingKelvast::get_XW(double * Value)
{
    const int32_t st = record(QStringLiteral("get_XW"), QString());
    if (st < 0)
        return st;
    if (Value)
        *Value = World[0];
    return st;
}

int32_t TRecordingKelvast::get_YW(double * Value)
{
    const int32_t st = record(QStringLiteral("get_YW"), QString());
    if (st < 0)
        return st;
    if (Value)
        *Value = World[1];
    return st;
}

int32_t TRecordingKelvast::get_ZW(double * Value)
{
    const int32_t st = record(QStringLiteral("get_ZW"), QString());
    if (st < 0)
        return st;
    if (Value)
        *Value = World[2];
    return st;
}

// Logs the two layers one after the other, layerCont first. Apart from passo the numbers are
// integers, so RealDecimals affects one place in this line.
int32_t TRecordingKelvast::CampituraVettoriale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo, bool Blocco, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("CampituraVettoriale"), QString::number(npunti) + QStringLiteral(", ") + QString::number(layerCont) + QStringLiteral(", ") + QString::number(LayerRiemp) + QStringLiteral(", ") + QString::number(tiporiemp) + QStringLiteral(", ") + real(passo) + QStringLiteral(", ") + flag(Blocco) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// The command string is logged but not carried out or taken apart: the drawing methods it may
// stand for leave no lines of their own in Calls, and CommandText is not touched.
int32_t TRecordingKelvast::Esegui_Comandi(const QString & strComandi, double xo, double yo, double zo, double sx, double sy, double sz)
{
    const int32_t st = record(QStringLiteral("Esegui_Comandi"), txt(strComandi) + QStringLiteral(", ") + real(xo) + QStringLiteral(", ") + real(yo) + QStringLiteral(", ") + real(zo) + QStringLiteral(", ") + real(sx) + QStringLiteral(", ") + real(sy) + QStringLiteral(", ") + real(sz));
    if (st < 0)
        return st;
    return st;
}

// Gives back the text last stored by put_StringaComandi, or what the test put into CommandText
// directly. The second way lets a test play commands prepared on the server's side.
int32_t TRecordingKelvast::get_StringaComandi(QString * Value)
{
    const int32_t st = record(QStringLiteral("get_StringaComandi"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = CommandText;
    return st;
}

int32_t TRecordingKelvast::put_StringaComandi(const QString & Value)
{
    const int32_t st = record(QStringLiteral("put_StringaComandi"), txt(Value));
    if (st < 0)
        return st;
    // Stored after the status check, so a put that was made to fail leaves the earlier text in
    // place for get_StringaComandi.
    CommandText = Value;
    return st;
}

// Returns a handle although the file is not read, and adds no entry to GroupNames. A client that
// asks for the name of the new group gets an empty text unless the test has provided one for that
// handle.
int32_t TRecordingKelvast::GruppoDaDXF(const QString & NomeDxf, double Xi, double Yi, double Zi, double Angolo, double sx, double sy, double sz, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("GruppoDaDXF"), txt(NomeDxf) + QStringLiteral(", ") + real(Xi) + QStringLiteral(", ") + real(Yi) + QStringLiteral(", ") + real(Zi) + QStringLiteral(", ") + real(Angolo) + QStringLiteral(", ") + real(sx) + QStringLiteral(", ") + real(sy) + QStringLiteral(", ") + real(sz));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::TrasformaDXFtoDWG(const QString & nomefiles)
{
    const int32_t st = record(QStringLiteral("TrasformaDXFtoDWG"), txt(nomefiles));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::SvuotaListaFilesDXF()
{
    const int32_t st = record(QStringLiteral("SvuotaListaFilesDXF"), QString());
    if (st < 0)
        return st;
    return st;
}

// No list is kept. What it would contain has to be worked out from Calls: the lines of this method
// that follow the last SvuotaListaFilesDXF.
int32_t TRecordingKelvast::AggiungiInListaFilesDXF(const QString & NomeDxf)
{
    const int32_t st = record(QStringLiteral("AggiungiInListaFilesDXF"), txt(NomeDxf));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::put_BOOL_Copia_Vett_DIS(bool Value)
{
    const int32_t st = record(QStringLiteral("put_BOOL_Copia_Vett_DIS"), flag(Value));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::TrasformaDWGtoDXF(const QString & nomefiles)
{
    const int32_t st = record(QStringLiteral("TrasformaDWGtoDXF"), txt(nomefiles));
    if (st < 0)
        return st;
    return st;
}

// Selects and extracts nothing, so PointBuffer stays as it is. To play a selection by the user,
// fill the buffer beforehand or from OnCall; the client then fetches the points with Get_Punto.
int32_t TRecordingKelvast::Comando_Seleziona_ed_EstraiPunti()
{
    const int32_t st = record(QStringLiteral("Comando_Seleziona_ed_EstraiPunti"), QString());
    if (st < 0)
        return st;
    return st;
}

// Reads one slot of the buffer filled by set_punto and PressMouse. The three outputs are
// independent, so a client may pass null for a coordinate it does not want.
int32_t TRecordingKelvast::Get_Punto(int32_t i, double * x, double * y, double * z)
{
    const int32_t st = record(QStringLiteral("Get_Punto"), QString::number(i));
    if (st < 0)
        return st;
    // An index outside the buffer gives (0, 0, 0) and a success status. After two clicks into an
    // empty buffer its size is 3: slot 1 and 2 hold the clicks, while 0 and 3 both answer with
    // zeros, 3 because it lies past the end.
    const std::array<double, 3> p = i >= 0 && static_cast<size_t>(i) < PointBuffer.size() ? PointBuffer[static_cast<size_t>(i)] : std::array<double, 3>{};
    if (x)
        *x = p[0];
    if (y)
        *y = p[1];
    if (z)
        *z = p[2];
    return st;
}

int32_t TRecordingKelvast::ImpostaPianoVista(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3)
{
    const int32_t st = record(QStringLiteral("ImpostaPianoVista"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + real(x3) + QStringLiteral(", ") + real(y3) + QStringLiteral(", ") + real(z3));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::LineeNascoste(int32_t LayerNascoste)
{
    const int32_t st = record(QStringLiteral("LineeNascoste"), QString::number(LayerNascoste));
    if (st < 0)
        return st;
    return st;
}

// Reports that no entity was found: Value is false and the layer and type are 0, whatever the
// index. The name is cleared too, so a text left from an earlier query can't be mistaken for an
// answer.
int32_t TRecordingKelvast::Query_Id_Entita(int32_t indice, int32_t * layer, QString * nomeLayer, int32_t * tipo, bool * Value)
{
    const int32_t st = record(QStringLiteral("Query_Id_Entita"), QString::number(indice));
    if (st < 0)
        return st;
    if (layer) *layer = 0;
    if (nomeLayer) nomeLayer->clear();
    if (tipo) *tipo = 0;
    if (Value) *Value = false;
    return st;
}

// Succeeds with an empty text of size 0. The status alone does not tell a client that a text
// entity was there.
int32_t TRecordingKelvast::QEntita_AS_Testo(QString * testo, double * DIM, double * rot)
{
    const int32_t st = record(QStringLiteral("QEntita_AS_Testo"), QString());
    if (st < 0)
        return st;
    if (testo) testo->clear();
    if (DIM) *DIM = 0;
    if (rot) *rot = 0;
    return st;
}

int32_t TRecordingKelvast::Seleziona_entita_Baricentro(double x, double y, int32_t tipoentita, int32_t layerattivo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Seleziona_entita_Baricentro"), real(x) + QStringLiteral(", ") + real(y) + QStringLiteral(", ") + QString::number(tipoentita) + QStringLiteral(", ") + QString::number(layerattivo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Starts a point input by setting the four fields PressMouse works with. A call during a running
// input replaces it, and no 253 is sent for the old one. The buffer is not cleared, so slots
// beyond the points given this time may hold earlier ones.
int32_t TRecordingKelvast::Inizia_Input_Punti(THwnd h_ric, int32_t FlagSnap, int32_t AOleFormaMouse, int32_t ANumeroPunti, int32_t Olemessaggio, const QString & Comando, const QString & Messaggi)
{
    const int32_t st = record(QStringLiteral("Inizia_Input_Punti"), QString::number(h_ric) + QStringLiteral(", ") + QString::number(FlagSnap) + QStringLiteral(", ") + QString::number(AOleFormaMouse) + QStringLiteral(", ") + QString::number(ANumeroPunti) + QStringLiteral(", ") + QString::number(Olemessaggio) + QStringLiteral(", ") + txt(Comando) + QStringLiteral(", ") + txt(Messaggi));
    if (st < 0)
        return st;
    // The receiver is shared with plain clicks and not put back when the input ends: later presses
    // go to this window as well, then with MouseCode.
    InputReceiver = h_ric;
    // Messages are sent with the low 16 bits of the code, so 0x10401 becomes 0x0401. A result of 0
    // would mean that no input is running, and presses would then count as plain clicks.
    PointCode = Olemessaggio & 0xFFFF;
    PointsWanted = ANumeroPunti;
    PointsGiven = 0;
    return st;
}

// The four numbers are logged unchecked and not stored, so Leggi_FinestraGrafica goes on reporting
// a size of 0 by 0.
int32_t TRecordingKelvast::ModificaDimFormCad(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    const int32_t st = record(QStringLiteral("ModificaDimFormCad"), QString::number(Left) + QStringLiteral(", ") + QString::number(Top) + QStringLiteral(", ") + QString::number(Width) + QStringLiteral(", ") + QString::number(Height));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Dividi_AreaGrafica(int32_t Altezza, int32_t Larghezza, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Dividi_AreaGrafica"), QString::number(Altezza) + QStringLiteral(", ") + QString::number(Larghezza));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Asks nextHandle for a number on each successful call that passes Value, and doesn't remember it
// or link it to the result of Dividi_AreaGrafica. The number names no real window.
int32_t TRecordingKelvast::HwndPannelloDivisioneH(int32_t * Value)
{
    const int32_t st = record(QStringLiteral("HwndPannelloDivisioneH"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::HwndPannelloDivisioneV(int32_t * Value)
{
    const int32_t st = record(QStringLiteral("HwndPannelloDivisioneV"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Differs from CampituraVettoriale in the log by the text size and the comment, which stand
// between passo and the block flag.
int32_t TRecordingKelvast::EtichettaPoligonale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo, double Dimtesto, const QString & Commento, bool Blocco, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("EtichettaPoligonale"), QString::number(npunti) + QStringLiteral(", ") + QString::number(layerCont) + QStringLiteral(", ") + QString::number(LayerRiemp) + QStringLiteral(", ") + QString::number(tiporiemp) + QStringLiteral(", ") + real(passo) + QStringLiteral(", ") + real(Dimtesto) + QStringLiteral(", ") + txt(Commento) + QStringLiteral(", ") + flag(Blocco) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Ends a running input before its points are complete and tells the client with 253, for example
// after two of five points. The points given so far stay in the buffer. Without a running input
// the call is logged and nothing is sent.
int32_t TRecordingKelvast::Enter_Sequenza_Input()
{
    const int32_t st = record(QStringLiteral("Enter_Sequenza_Input"), QString());
    if (st < 0)
        return st;
    // The code is reset here although SendCode does so for 253 too, as SendCode returns early when
    // there is no receiver and would leave the input running. Resetting before the send also
    // leaves room for a handler that starts the next input.
    if (PointCode != 0) {
        PointCode = 0;
        SendCode(InputReceiver, 253);
    }
    return st;
}

// Counterpart of Enter_Sequenza_Input for a client that gives up. The receiver, MouseCode and the
// points already stored are kept, so the next press is a plain click sent to the same window.
int32_t TRecordingKelvast::Esci_Sequenza_input()
{
    const int32_t st = record(QStringLiteral("Esci_Sequenza_input"), QString());
    if (st < 0)
        return st;
    // Given up: the running input ends and nothing is sent.
    PointCode = 0;
    return st;
}

// Value comes from nextHandle and is not the snap type set before, so a client that saves it to
// restore the setting later will pass an unrelated number, which then shows up in the log.
int32_t TRecordingKelvast::Setta_Z_snap(int32_t TipoZSnap, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Setta_Z_snap"), QString::number(TipoZSnap));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::ApriNrpNAvigatore(int32_t flagPvista, bool flagSpigoli, bool flagLuce)
{
    const int32_t st = record(QStringLiteral("ApriNrpNAvigatore"), QString::number(flagPvista) + QStringLiteral(", ") + flag(flagSpigoli) + QStringLiteral(", ") + flag(flagLuce));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::set_Tab_SLQ(bool bflag)
{
    const int32_t st = record(QStringLiteral("set_Tab_SLQ"), flag(bflag));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Specchia_oggetti(double x1, double y1, double z1, double x2, double y2, double z2, bool FlagCopia, bool FlagSpecchiaTesto)
{
    const int32_t st = record(QStringLiteral("Specchia_oggetti"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + flag(FlagCopia) + QStringLiteral(", ") + flag(FlagSpecchiaTesto));
    if (st < 0)
        return st;
    return st;
}

// Logs the two mirror flags after the arguments it has in common with Esegui_Comandi. The calls
// are counted separately, so a failure arranged for one name does not affect the other.
int32_t TRecordingKelvast::Esegui_Comandi1(const QString & strComandi, double xo, double yo, double zo, double sx, double sy, double sz, bool SpecchiaX, bool SpecchiaY)
{
    const int32_t st = record(QStringLiteral("Esegui_Comandi1"), txt(strComandi) + QStringLiteral(", ") + real(xo) + QStringLiteral(", ") + real(yo) + QStringLiteral(", ") + real(zo) + QStringLiteral(", ") + real(sx) + QStringLiteral(", ") + real(sy) + QStringLiteral(", ") + real(sz) + QStringLiteral(", ") + flag(SpecchiaX) + QStringLiteral(", ") + flag(SpecchiaY));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::InputRigaComando(const QString & InputStr)
{
    const int32_t st = record(QStringLiteral("InputRigaComando"), txt(InputStr));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::VisualizzaSuStringaComando(const QString & AStringa)
{
    const int32_t st = record(QStringLiteral("VisualizzaSuStringaComando"), txt(AStringa));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::ComandoSelezionaEntita()
{
    const int32_t st = record(QStringLiteral("ComandoSelezionaEntita"), QString());
    if (st < 0)
        return st;
    return st;
}

// No position is treated as being past the end: a selection is not kept, and the answer comes from
// nextHandle for whatever index is asked.
int32_t TRecordingKelvast::ListaEntitaSelezionate(int32_t idPosizione, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("ListaEntitaSelezionate"), QString::number(idPosizione));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Centre, radius and angles are 0 with a success status. A client that divides by the radius has
// to cope with that when it runs against this class.
int32_t TRecordingKelvast::QEntita_AS_Arco_cerchio(double * xc, double * yc, double * zc, double * raggio, double * ango, double * angf)
{
    const int32_t st = record(QStringLiteral("QEntita_AS_Arco_cerchio"), QString());
    if (st < 0)
        return st;
    if (xc) *xc = 0;
    if (yc) *yc = 0;
    if (zc) *zc = 0;
    if (raggio) *raggio = 0;
    if (ango) *ango = 0;
    if (angf) *angf = 0;
    return st;
}

int32_t TRecordingKelvast::Comando_Seleziona_ed_EstraiPuntiEx(int32_t Nsudd)
{
    const int32_t st = record(QStringLiteral("Comando_Seleziona_ed_EstraiPuntiEx"), QString::number(Nsudd));
    if (st < 0)
        return st;
    return st;
}

// Dates passed as numbers can lose digits in the log. In the general form, 45000.123456 is written
// with ten significant digits as "45000.12346"; setting RealDecimals to 6 keeps the fraction.
int32_t TRecordingKelvast::Set_VisualizzaHintMouse_X_ComeData(bool visibile, double datamin, double scala, double dataIniziale)
{
    const int32_t st = record(QStringLiteral("Set_VisualizzaHintMouse_X_ComeData"), flag(visibile) + QStringLiteral(", ") + real(datamin) + QStringLiteral(", ") + real(scala) + QStringLiteral(", ") + real(dataIniziale));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::set_ComandiTabVXK(int32_t FlagComandi, bool PrimoPiano)
{
    const int32_t st = record(QStringLiteral("set_ComandiTabVXK"), QString::number(FlagComandi) + QStringLiteral(", ") + flag(PrimoPiano));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::set_Tab_NRP(bool visualizza, bool PrimoPiano)
{
    const int32_t st = record(QStringLiteral("set_Tab_NRP"), flag(visualizza) + QStringLiteral(", ") + flag(PrimoPiano));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Carica_ScaricaDXFSfondo(const QString & nomefile)
{
    const int32_t st = record(QStringLiteral("Carica_ScaricaDXFSfondo"), txt(nomefile));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::SetScalaLetturaDXF(double nuovascala)
{
    const int32_t st = record(QStringLiteral("SetScalaLetturaDXF"), real(nuovascala));
    if (st < 0)
        return st;
    return st;
}

// Gives 0 even after a scale was set through SetScalaLetturaDXF or set_scala_lettura_DXF, since
// neither stores it. The value set can be read from the log alone.
int32_t TRecordingKelvast::GetScalaDXF(double * Value)
{
    const int32_t st = record(QStringLiteral("GetScalaDXF"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = 0;
    return st;
}

// Does not touch the clipboard, so tests can run next to other programs without disturbing it. The
// box is logged as received and Value comes from nextHandle.
int32_t TRecordingKelvast::CopiaBoxToClipB_EMF(double x1, double y1, double x2, double y2, bool Bianco_nero, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("CopiaBoxToClipB_EMF"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + flag(Bianco_nero));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::AggiungiDXFDWGSoloEntita(const QString & nomefile)
{
    const int32_t st = record(QStringLiteral("AggiungiDXFDWGSoloEntita"), txt(nomefile));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::ListaEntitaSelezionateAddr(int32_t idPosizione, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("ListaEntitaSelezionateAddr"), QString::number(idPosizione));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::DeselezionaEntitaCorrenti()
{
    const int32_t st = record(QStringLiteral("DeselezionaEntitaCorrenti"), QString());
    if (st < 0)
        return st;
    return st;
}

// The seven outputs are tested for null one by one, so a client may ask for the block name alone.
// It gets an empty name and zeros, whatever was passed to Nuovo_Blocco or AssegnaGestoreGruppo.
int32_t TRecordingKelvast::QEntita_AS_Blocco(QString * nome, int32_t * gestore, int32_t * WDato1, int32_t * WDato2, int32_t * WDato3, int32_t * LDato4, double * FDato5)
{
    const int32_t st = record(QStringLiteral("QEntita_AS_Blocco"), QString());
    if (st < 0)
        return st;
    if (nome) nome->clear();
    if (gestore) *gestore = 0;
    if (WDato1) *WDato1 = 0;
    if (WDato2) *WDato2 = 0;
    if (WDato3) *WDato3 = 0;
    if (LDato4) *LDato4 = 0;
    if (FDato5) *FDato5 = 0;
    return st;
}

// The memory block is neither read nor copied, and the log names its size but not its address,
// which would differ from run to run. A test can check the size and has to look at the bytes on
// its own side.
int32_t TRecordingKelvast::CreaDatiRaw(int32_t layer, int32_t dimmem, const void * Pmemoria, int32_t flag_modo, int32_t * Value)
{
    (void)Pmemoria;
    const int32_t st = record(QStringLiteral("CreaDatiRaw"), QString::number(layer) + QStringLiteral(", ") + QString::number(dimmem) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Leaves the client's buffer as it was. What Value receives is a number from nextHandle, not a
// count of bytes placed in the buffer.
int32_t TRecordingKelvast::LeggiDatiRawDaSelezioneCorrente(void * Pmemoria, int32_t * Value)
{
    (void)Pmemoria;
    const int32_t st = record(QStringLiteral("LeggiDatiRawDaSelezioneCorrente"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// The size returned has no connection with the dimmem of an earlier CreaDatiRaw, as nothing about
// that block was stored. A client that allocates memory by this answer gets a size that comes from
// nextHandle.
int32_t TRecordingKelvast::DimDatiRawDaSelezione(int32_t * Value)
{
    const int32_t st = record(QStringLiteral("DimDatiRawDaSelezione"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Scales are returned as 0, not 1, together with Value false. Applied without a look at Value,
// they would collapse a block into a point.
int32_t TRecordingKelvast::EstraiDatiRotTraslazioneDaSelezioneCorrente(double * xo, double * yo, double * zo, double * sx, double * sy, double * sz, double * AngXy, bool * Value)
{
    const int32_t st = record(QStringLiteral("EstraiDatiRotTraslazioneDaSelezioneCorrente"), QString());
    if (st < 0)
        return st;
    if (xo) *xo = 0;
    if (yo) *yo = 0;
    if (zo) *zo = 0;
    if (sx) *sx = 0;
    if (sy) *sy = 0;
    if (sz) *sz = 0;
    if (AngXy) *AngXy = 0;
    if (Value) *Value = false;
    return st;
}

// Twenty-two arguments are logged: twelve coordinates, the two texts at places 13 and 14, then
// flags, sizes and integers with the mode at the end. The angle itself is not calculated and does
// not appear.
int32_t TRecordingKelvast::traccia_quotaturaAngolare(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, double x4, double y4, double z4, const QString & prefisso, const QString & postfisso, bool flag_off, double DIM, double raggio, bool flag_blocco, int32_t cifre, int32_t layer, int32_t tipoq, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("traccia_quotaturaAngolare"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + real(x3) + QStringLiteral(", ") + real(y3) + QStringLiteral(", ") + real(z3) + QStringLiteral(", ") + real(x4) + QStringLiteral(", ") + real(y4) + QStringLiteral(", ") + real(z4) + QStringLiteral(", ") + txt(prefisso) + QStringLiteral(", ") + txt(postfisso) + QStringLiteral(", ") + flag(flag_off) + QStringLiteral(", ") + real(DIM) + QStringLiteral(", ") + real(raggio) + QStringLiteral(", ") + flag(flag_blocco) + QStringLiteral(", ") + QString::number(cifre) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(tipoq) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Takes four corners like traccia_3D_QUAD but has no fill flag, so layer and mode follow the
// coordinates directly. The capital letter matters to CallsOf, whose comparison is case-sensitive.
int32_t TRecordingKelvast::Traccia_solid(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, double x4, double y4, double z4, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Traccia_solid"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + real(x3) + QStringLiteral(", ") + real(y3) + QStringLiteral(", ") + real(z3) + QStringLiteral(", ") + real(x4) + QStringLiteral(", ") + real(y4) + QStringLiteral(", ") + real(z4) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::QEntita_AS_3DFace_Solid(int32_t * Spigoli, int32_t * pieno)
{
    const int32_t st = record(QStringLiteral("QEntita_AS_3DFace_Solid"), QString());
    if (st < 0)
        return st;
    if (Spigoli) *Spigoli = 0;
    if (pieno) *pieno = 0;
    return st;
}

int32_t TRecordingKelvast::QEntita_AS_Point(int32_t * numero, double * DIM)
{
    const int32_t st = record(QStringLiteral("QEntita_AS_Point"), QString());
    if (st < 0)
        return st;
    if (numero) *numero = 0;
    if (DIM) *DIM = 0;
    return st;
}

int32_t TRecordingKelvast::SettaPropFontDefault(int32_t punti, bool italico, bool Grassetto)
{
    const int32_t st = record(QStringLiteral("SettaPropFontDefault"), QString::number(punti) + QStringLiteral(", ") + flag(italico) + QStringLiteral(", ") + flag(Grassetto));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::ImmagineBmpDaSfondo(const QString & nomefile, bool FlagJpeg)
{
    const int32_t st = record(QStringLiteral("ImmagineBmpDaSfondo"), txt(nomefile) + QStringLiteral(", ") + flag(FlagJpeg));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::RunListaBlocchiDXF()
{
    const int32_t st = record(QStringLiteral("RunListaBlocchiDXF"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Esegui_InserisciSIMBOLO()
{
    const int32_t st = record(QStringLiteral("Esegui_InserisciSIMBOLO"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Set_layerCorrente(int32_t layer)
{
    const int32_t st = record(QStringLiteral("Set_layerCorrente"), QString::number(layer));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Nuovo_Undo()
{
    const int32_t st = record(QStringLiteral("Nuovo_Undo"), QString());
    if (st < 0)
        return st;
    return st;
}

// Has its own line and its own entry in the failure tables, separate from Elimina_Gruppo_entita.
// Which of the two a client used can therefore be told from the log.
int32_t TRecordingKelvast::Cancella_Gruppo_entita(int32_t loc_mem)
{
    const int32_t st = record(QStringLiteral("Cancella_Gruppo_entita"), QString::number(loc_mem));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Setta_Inizio_Fine_Blocco_MisureLumbra(bool FlagBlocco)
{
    const int32_t st = record(QStringLiteral("Setta_Inizio_Fine_Blocco_MisureLumbra"), flag(FlagBlocco));
    if (st < 0)
        return st;
    return st;
}

// Answers with CloseAnswer, which a test sets to play a server that agrees or refuses to close. If
// the call is made to fail, Value keeps what the client had put in it.
int32_t TRecordingKelvast::RichiestaChiusura(bool * Value)
{
    const int32_t st = record(QStringLiteral("RichiestaChiusura"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = CloseAnswer;
    return st;
}

// The number returned comes from nextHandle, not from outlines set up by the test, and
// ChiudiContorniSezioniVXK does not check that this call came before it.
int32_t TRecordingKelvast::ApriContorniSezioniVXK(int32_t * Value)
{
    const int32_t st = record(QStringLiteral("ApriContorniSezioniVXK"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::ChiudiContorniSezioniVXK()
{
    const int32_t st = record(QStringLiteral("ChiudiContorniSezioniVXK"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::IniziaEstrazioneVerticiContornoSezioniVXK(int32_t contorno, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("IniziaEstrazioneVerticiContornoSezioniVXK"), QString::number(contorno));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Gives (0, 0) for whatever vertex number is asked, so an outline read this way collapses into a
// single point.
int32_t TRecordingKelvast::EstrazioneVerticiContornoSezioniVXK(int32_t nvert, double * x, double * y)
{
    const int32_t st = record(QStringLiteral("EstrazioneVerticiContornoSezioniVXK"), QString::number(nvert));
    if (st < 0)
        return st;
    if (x) *x = 0;
    if (y) *y = 0;
    return st;
}

// Computes no section values: the sixteen numbers are 0 and Value is false. The client can tell
// from Value, not from the status, that there is no result to use.
int32_t TRecordingKelvast::EstraiInerziedaDisegno(double * Areat, double * CoorXg, double * CoorYg, double * IxP, double * IyP, double * Sxt, double * Syt, double * rx, double * ry, double * perimt, double * Fi, double * Wx, double * Wy, double * IxG, double * IyG, double * IxyG, bool * Value)
{
    const int32_t st = record(QStringLiteral("EstraiInerziedaDisegno"), QString());
    if (st < 0)
        return st;
    if (Areat) *Areat = 0;
    if (CoorXg) *CoorXg = 0;
    if (CoorYg) *CoorYg = 0;
    if (IxP) *IxP = 0;
    if (IyP) *IyP = 0;
    if (Sxt) *Sxt = 0;
    if (Syt) *Syt = 0;
    if (rx) *rx = 0;
    if (ry) *ry = 0;
    if (perimt) *perimt = 0;
    if (Fi) *Fi = 0;
    if (Wx) *Wx = 0;
    if (Wy) *Wy = 0;
    if (IxG) *IxG = 0;
    if (IyG) *IyG = 0;
    if (IxyG) *IxyG = 0;
    if (Value) *Value = false;
    return st;
}

int32_t TRecordingKelvast::Da_Indice_A_Mem(int32_t indice, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Da_Indice_A_Mem"), QString::number(indice));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::CopiaDisegnoToClipB_EMF(bool Bianco_nero, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("CopiaDisegnoToClipB_EMF"), flag(Bianco_nero));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// The answers don't fit together as a real snap: the point is the origin, not the point passed in,
// and there are no guide lines, yet Value comes from nextHandle. A client that takes the returned
// point will go on with (0, 0, 0).
int32_t TRecordingKelvast::FiltroSnap(int32_t tipoSnap, double xf, double yf, double zf, double * xp, double * yp, double * zp, double dimMirino, int32_t * nlineeguida, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("FiltroSnap"), QString::number(tipoSnap) + QStringLiteral(", ") + real(xf) + QStringLiteral(", ") + real(yf) + QStringLiteral(", ") + real(zf) + QStringLiteral(", ") + real(dimMirino));
    if (st < 0)
        return st;
    if (xp) *xp = 0;
    if (yp) *yp = 0;
    if (zp) *zp = 0;
    if (nlineeguida) *nlineeguida = 0;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::Stato_AttivazioneBlocco(int32_t testa, bool stato)
{
    const int32_t st = record(QStringLiteral("Stato_AttivazioneBlocco"), QString::number(testa) + QStringLiteral(", ") + flag(stato));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::QueryEntitaGuida(int32_t indice, int32_t * tipo)
{
    const int32_t st = record(QStringLiteral("QueryEntitaGuida"), QString::number(indice));
    if (st < 0)
        return st;
    if (tipo) *tipo = 0;
    return st;
}

int32_t TRecordingKelvast::ColoreSfondoB_W(bool Nero)
{
    const int32_t st = record(QStringLiteral("ColoreSfondoB_W"), flag(Nero));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Traccia_Cerchio2D_R(double xc, double yc, double zc, double raggio, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Traccia_Cerchio2D_R"), real(xc) + QStringLiteral(", ") + real(yc) + QStringLiteral(", ") + real(zc) + QStringLiteral(", ") + real(raggio) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Angles are logged as passed and not brought into one turn, so 370 stays "370" and a start angle
// larger than the end angle remains visible.
int32_t TRecordingKelvast::Traccia_Arco2D_R(double xc, double yc, double zc, double raggio, double ang1, double ang2, int32_t layer, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Traccia_Arco2D_R"), real(xc) + QStringLiteral(", ") + real(yc) + QStringLiteral(", ") + real(zc) + QStringLiteral(", ") + real(raggio) + QStringLiteral(", ") + real(ang1) + QStringLiteral(", ") + real(ang2) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// The address is logged as a decimal number and is not called; clicks reach the client through
// SendCode. As an address can differ between runs, a test should compare the start of the line and
// not the whole of it.
int32_t TRecordingKelvast::SetOleOnMouseEvent(int32_t indice, intptr_t indirizzo)
{
    const int32_t st = record(QStringLiteral("SetOleOnMouseEvent"), QString::number(indice) + QStringLiteral(", ") + QString::number(indirizzo));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::HwndParent(THwnd * Value)
{
    const int32_t st = record(QStringLiteral("HwndParent"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = 0;
    return st;
}

// Each element is 0, those on the diagonal too, so the client does not get an identity matrix, and
// points multiplied by it all land on the origin.
int32_t TRecordingKelvast::MatriceVista(int32_t i, int32_t j, double * Value)
{
    const int32_t st = record(QStringLiteral("MatriceVista"), QString::number(i) + QStringLiteral(", ") + QString::number(j));
    if (st < 0)
        return st;
    if (Value) *Value = 0;
    return st;
}

// Has no layer or mode in its log line, unlike traccia_retta. Lines drawn and drawn again to erase
// them give two equal lines in Calls, which is how a test can check that a client cleans up.
int32_t TRecordingKelvast::Traccia_RettaXor(double x1, double y1, double z1, double x2, double y2, double z2, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Traccia_RettaXor"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::Trova_Blocco_Pick(double x, double y, double z, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Trova_Blocco_Pick"), real(x) + QStringLiteral(", ") + real(y) + QStringLiteral(", ") + real(z));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Ignores the view: whatever world point is passed, the screen point is (0, 0). TrasformaPs_Pw
// likewise gives the origin, so converting (5, 5, 0) there and back ends at (0, 0, 0).
int32_t TRecordingKelvast::TrasformaPW_Ps(double XW, double YW, double ZW, int32_t * xs, int32_t * ys)
{
    const int32_t st = record(QStringLiteral("TrasformaPW_Ps"), real(XW) + QStringLiteral(", ") + real(YW) + QStringLiteral(", ") + real(ZW));
    if (st < 0)
        return st;
    if (xs) *xs = 0;
    if (ys) *ys = 0;
    return st;
}

int32_t TRecordingKelvast::TrasformaPs_Pw(int32_t xs, int32_t ys, double * XW, double * YW, double * ZW)
{
    const int32_t st = record(QStringLiteral("TrasformaPs_Pw"), QString::number(xs) + QStringLiteral(", ") + QString::number(ys));
    if (st < 0)
        return st;
    if (XW) *XW = 0;
    if (YW) *YW = 0;
    if (ZW) *ZW = 0;
    return st;
}

int32_t TRecordingKelvast::Leggi_FinestraGrafica(int32_t * larg, int32_t * Altezza)
{
    const int32_t st = record(QStringLiteral("Leggi_FinestraGrafica"), QString());
    if (st < 0)
        return st;
    if (larg) *larg = 0;
    if (Altezza) *Altezza = 0;
    return st;
}

int32_t TRecordingKelvast::Traccia_Cerchio_Xor(double xc, double yc, double zc, double raggio, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Traccia_Cerchio_Xor"), real(xc) + QStringLiteral(", ") + real(yc) + QStringLiteral(", ") + real(zc) + QStringLiteral(", ") + real(raggio));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Reports a box whose two corners are both the origin, no matter what was drawn before. Its width
// and height are 0, which matters to a client that computes a scale from them.
int32_t TRecordingKelvast::LeggiEstensioneMondo(double * x1, double * y1, double * z1, double * x2, double * y2, double * z2)
{
    const int32_t st = record(QStringLiteral("LeggiEstensioneMondo"), QString());
    if (st < 0)
        return st;
    if (x1) *x1 = 0;
    if (y1) *y1 = 0;
    if (z1) *z1 = 0;
    if (x2) *x2 = 0;
    if (y2) *y2 = 0;
    if (z2) *z2 = 0;
    return st;
}

int32_t TRecordingKelvast::LiberaSnap()
{
    const int32_t st = record(QStringLiteral("LiberaSnap"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::InputOpzRigaCOmando(int32_t Param)
{
    const int32_t st = record(QStringLiteral("InputOpzRigaCOmando"), QString::number(Param));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::SetFocusInput()
{
    const int32_t st = record(QStringLiteral("SetFocusInput"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::HideToolbar()
{
    const int32_t st = record(QStringLiteral("HideToolbar"), QString());
    if (st < 0)
        return st;
    return st;
}

// The buttons have no effect and the answer is an empty text. The numbers of toolbar and command
// can be checked in the log.
int32_t TRecordingKelvast::EseguiClickToolbar(int32_t toolbar, int32_t Comando, QString * Value)
{
    const int32_t st = record(QStringLiteral("EseguiClickToolbar"), QString::number(toolbar) + QStringLiteral(", ") + QString::number(Comando));
    if (st < 0)
        return st;
    if (Value) Value->clear();
    return st;
}

int32_t TRecordingKelvast::Purge()
{
    const int32_t st = record(QStringLiteral("Purge"), QString());
    if (st < 0)
        return st;
    return st;
}

// Thirteen arguments are logged. Grouped by type they are three integers, the block flag, four
// sizes, the two corners and the mode, so RealDecimals changes the eight numbers in the middle.
int32_t TRecordingKelvast::CreaReticoloVista(int32_t tipo, int32_t layer, int32_t cifre, bool Blocco, double denomscala, double Dimtesto, double dimsimb, double passo, double x1, double y1, double x2, double y2, int32_t flag_modo, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("CreaReticoloVista"), QString::number(tipo) + QStringLiteral(", ") + QString::number(layer) + QStringLiteral(", ") + QString::number(cifre) + QStringLiteral(", ") + flag(Blocco) + QStringLiteral(", ") + real(denomscala) + QStringLiteral(", ") + real(Dimtesto) + QStringLiteral(", ") + real(dimsimb) + QStringLiteral(", ") + real(passo) + QStringLiteral(", ") + real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + QString::number(flag_modo));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

// Logs the three points like ImpostaPianoVista, plus the zoom flag. No view plane is stored, so
// the conversions between world and view coordinates give zeros afterwards as before.
int32_t TRecordingKelvast::ImpostaPDL3P(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, bool flagZoomex)
{
    const int32_t st = record(QStringLiteral("ImpostaPDL3P"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + real(x3) + QStringLiteral(", ") + real(y3) + QStringLiteral(", ") + real(z3) + QStringLiteral(", ") + flag(flagZoomex));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::RidimensionaBarraComandi(int32_t LargLayerList, int32_t LargCoordPan)
{
    const int32_t st = record(QStringLiteral("RidimensionaBarraComandi"), QString::number(LargLayerList) + QStringLiteral(", ") + QString::number(LargCoordPan));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::SettaVersioneNRP(int32_t versione)
{
    const int32_t st = record(QStringLiteral("SettaVersioneNRP"), QString::number(versione));
    if (st < 0)
        return st;
    return st;
}

// The height is logged even when flag2d is false, so an expected line needs its value in both
// cases.
int32_t TRecordingKelvast::AggiungiEntitaDxf(const QString & nome, bool flag2d, double quota2d)
{
    const int32_t st = record(QStringLiteral("AggiungiEntitaDxf"), txt(nome) + QStringLiteral(", ") + flag(flag2d) + QStringLiteral(", ") + real(quota2d));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::AggiungiEntitaDXF_TO_VXK(const QString & nome, bool flag2d, double quota2d)
{
    const int32_t st = record(QStringLiteral("AggiungiEntitaDXF_TO_VXK"), txt(nome) + QStringLiteral(", ") + flag(flag2d) + QStringLiteral(", ") + real(quota2d));
    if (st < 0)
        return st;
    return st;
}

// The new state is not stored: Leggi_stato_Layer answers false and an empty name for this layer as
// for the others. The change can be seen in the log alone.
int32_t TRecordingKelvast::ModificaStatoLayer(const QString & nome, bool attivo, bool AggiornaDatabase)
{
    const int32_t st = record(QStringLiteral("ModificaStatoLayer"), txt(nome) + QStringLiteral(", ") + flag(attivo) + QStringLiteral(", ") + flag(AggiornaDatabase));
    if (st < 0)
        return st;
    return st;
}

// Starts no point input, so PointCode stays as it was and PressMouse doesn't send points for the
// rectangle. The same holds for the two methods whose names extend this one.
int32_t TRecordingKelvast::InpuRettangoloRuotato()
{
    const int32_t st = record(QStringLiteral("InpuRettangoloRuotato"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::InpuRettangoloRuotato_Selezione()
{
    const int32_t st = record(QStringLiteral("InpuRettangoloRuotato_Selezione"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::PickRettangoloRuotato(double x1, double y1, double x2, double y2, double x3, double y3, int32_t flagCross)
{
    const int32_t st = record(QStringLiteral("PickRettangoloRuotato"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(x3) + QStringLiteral(", ") + real(y3) + QStringLiteral(", ") + QString::number(flagCross));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::InpuRettangoloRuotato_Selezione_Pick()
{
    const int32_t st = record(QStringLiteral("InpuRettangoloRuotato_Selezione_Pick"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Setta_Z_default(double z_default)
{
    const int32_t st = record(QStringLiteral("Setta_Z_default"), real(z_default));
    if (st < 0)
        return st;
    return st;
}

// The text is not searched or replaced. Value comes from nextHandle and says nothing about how
// many places matched.
int32_t TRecordingKelvast::SostituisciTestoInSelezione(const QString & nomefield, const QString & valore, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("SostituisciTestoInSelezione"), txt(nomefield) + QStringLiteral(", ") + txt(valore));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::SvuotaSelezioneCorrente()
{
    const int32_t st = record(QStringLiteral("SvuotaSelezioneCorrente"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::SelezionaBlocchiDaNome(const QString & nomeblocco)
{
    const int32_t st = record(QStringLiteral("SelezionaBlocchiDaNome"), txt(nomeblocco));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::EliminaMemoriaSelezioneCorrente()
{
    const int32_t st = record(QStringLiteral("EliminaMemoriaSelezioneCorrente"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::EsportaEntitaLibere_DXF(const QString & nomefile)
{
    const int32_t st = record(QStringLiteral("EsportaEntitaLibere_DXF"), txt(nomefile));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::ClippingZPDL(double dzn, double dzp)
{
    const int32_t st = record(QStringLiteral("ClippingZPDL"), real(dzn) + QStringLiteral(", ") + real(dzp));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::ResetClippingZPDL()
{
    const int32_t st = record(QStringLiteral("ResetClippingZPDL"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::PickPdl3P()
{
    const int32_t st = record(QStringLiteral("PickPdl3P"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::SettaScalaSimboliDefault(double scala)
{
    const int32_t st = record(QStringLiteral("SettaScalaSimboliDefault"), real(scala));
    if (st < 0)
        return st;
    return st;
}

// Gives false on success. A client's branch for true can't be reached through a field here, so a
// test has to cover it by other means.
int32_t TRecordingKelvast::StruttureParaMetricheFlagSolidifica(bool * Value)
{
    const int32_t st = record(QStringLiteral("StruttureParaMetricheFlagSolidifica"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = false;
    return st;
}

int32_t TRecordingKelvast::StruttureParametricheVisibile(bool visibile)
{
    const int32_t st = record(QStringLiteral("StruttureParametricheVisibile"), flag(visibile));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::SetModoInsertDXF2D(bool mododxf)
{
    const int32_t st = record(QStringLiteral("SetModoInsertDXF2D"), flag(mododxf));
    if (st < 0)
        return st;
    return st;
}

// Logs the scale next to the file name. These lines are separate from those of
// AggiungiInListaFilesDXF, so a test that wants the whole sequence of added files has to look for
// both names.
int32_t TRecordingKelvast::AggiungiInListaFileDxfEX(const QString & NomeDxf, double scala)
{
    const int32_t st = record(QStringLiteral("AggiungiInListaFileDxfEX"), txt(NomeDxf) + QStringLiteral(", ") + real(scala));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::TrasformaDis2D()
{
    const int32_t st = record(QStringLiteral("TrasformaDis2D"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::SetMotoreHideLine(int32_t Engine)
{
    const int32_t st = record(QStringLiteral("SetMotoreHideLine"), QString::number(Engine));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::SettaRimozioneLinee3D(bool modo3D)
{
    const int32_t st = record(QStringLiteral("SettaRimozioneLinee3D"), flag(modo3D));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::TrasformaPw_Pv(double XW, double YW, double ZW, double * xv, double * yv, double * zv)
{
    const int32_t st = record(QStringLiteral("TrasformaPw_Pv"), real(XW) + QStringLiteral(", ") + real(YW) + QStringLiteral(", ") + real(ZW));
    if (st < 0)
        return st;
    if (xv) *xv = 0;
    if (yv) *yv = 0;
    if (zv) *zv = 0;
    return st;
}

int32_t TRecordingKelvast::TrasformaPv_Pw(double xv, double yv, double zv, double * XW, double * YW, double * ZW)
{
    const int32_t st = record(QStringLiteral("TrasformaPv_Pw"), real(xv) + QStringLiteral(", ") + real(yv) + QStringLiteral(", ") + real(zv));
    if (st < 0)
        return st;
    if (XW) *XW = 0;
    if (YW) *YW = 0;
    if (ZW) *ZW = 0;
    return st;
}

// Returns the sixteen values of EstraiInerziedaDisegno and seven more, again as zeros with Value
// false. The two are logged and made to fail separately, so a test can refuse this one with
// E_NOTIMPL and see whether the client falls back to the shorter call.
int32_t TRecordingKelvast::EstraiInerziedaDisegno_EX(double * Areat, double * CoorXg, double * CoorYg, double * IxP, double * IyP, double * Sxt, double * Syt, double * rx, double * ry, double * perimt, double * Fi, double * Wx, double * Wy, double * IxG, double * IyG, double * IxyG, double * Jt, double * Chix, double * Chiy, double * Chixy, double * Xt, double * Yt, double * Wt, bool * Value)
{
    const int32_t st = record(QStringLiteral("EstraiInerziedaDisegno_EX"), QString());
    if (st < 0)
        return st;
    if (Areat) *Areat = 0;
    if (CoorXg) *CoorXg = 0;
    if (CoorYg) *CoorYg = 0;
    if (IxP) *IxP = 0;
    if (IyP) *IyP = 0;
    if (Sxt) *Sxt = 0;
    if (Syt) *Syt = 0;
    if (rx) *rx = 0;
    if (ry) *ry = 0;
    if (perimt) *perimt = 0;
    if (Fi) *Fi = 0;
    if (Wx) *Wx = 0;
    if (Wy) *Wy = 0;
    if (IxG) *IxG = 0;
    if (IyG) *IyG = 0;
    if (IxyG) *IxyG = 0;
    if (Jt) *Jt = 0;
    if (Chix) *Chix = 0;
    if (Chiy) *Chiy = 0;
    if (Chixy) *Chixy = 0;
    if (Xt) *Xt = 0;
    if (Yt) *Yt = 0;
    if (Wt) *Wt = 0;
    if (Value) *Value = false;
    return st;
}

int32_t TRecordingKelvast::Traccia_QuadW_Xor(double xc, double yc, double zc, double lato, int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Traccia_QuadW_Xor"), real(xc) + QStringLiteral(", ") + real(yc) + QStringLiteral(", ") + real(zc) + QStringLiteral(", ") + real(lato));
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::Input_rettangolo_ruotatoBXH(bool centrato)
{
    const int32_t st = record(QStringLiteral("Input_rettangolo_ruotatoBXH"), flag(centrato));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Set_Cerchi3D(bool circ3D)
{
    const int32_t st = record(QStringLiteral("Set_Cerchi3D"), flag(circ3D));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::PulisciSoloEntita()
{
    const int32_t st = record(QStringLiteral("PulisciSoloEntita"), QString());
    if (st < 0)
        return st;
    return st;
}

// Answers with an empty name and false for whatever layer number is asked. AnnotaStatoLayer and
// ModificaStatoLayer, which work by name, have no influence on it.
int32_t TRecordingKelvast::Leggi_stato_Layer(int32_t layer, QString * nomeLayer, bool * Value)
{
    const int32_t st = record(QStringLiteral("Leggi_stato_Layer"), QString::number(layer));
    if (st < 0)
        return st;
    if (nomeLayer) nomeLayer->clear();
    if (Value) *Value = false;
    return st;
}

int32_t TRecordingKelvast::Input_Ellisse_5P()
{
    const int32_t st = record(QStringLiteral("Input_Ellisse_5P"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::EsportaEntitaLibereDIS(const QString & nomefileDis)
{
    const int32_t st = record(QStringLiteral("EsportaEntitaLibereDIS"), txt(nomefileDis));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Aggiungi_Entita_Dis(const QString & nome, bool flag2d, double quota2d)
{
    const int32_t st = record(QStringLiteral("Aggiungi_Entita_Dis"), txt(nome) + QStringLiteral(", ") + flag(flag2d) + QStringLiteral(", ") + real(quota2d));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Input_Griglia_vista()
{
    const int32_t st = record(QStringLiteral("Input_Griglia_vista"), QString());
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Nascondi_Entita_libere(bool nascondi)
{
    const int32_t st = record(QStringLiteral("Nascondi_Entita_libere"), flag(nascondi));
    if (st < 0)
        return st;
    return st;
}

// Does not follow Nascondi_Entita_libere: the answer is false after hiding as well as after
// showing. A client that switches the state by reading it first will therefore make the same
// request each time.
int32_t TRecordingKelvast::Stato_Visibilita_Entita_libere(bool * Value)
{
    const int32_t st = record(QStringLiteral("Stato_Visibilita_Entita_libere"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = false;
    return st;
}

// Comando is just logged, so neither of its meanings leads to a file being read or written here.
int32_t TRecordingKelvast::Salva_leggi_WCP(const QString & nomefile, int32_t Comando)
{
    const int32_t st = record(QStringLiteral("Salva_leggi_WCP"), txt(nomefile) + QStringLiteral(", ") + QString::number(Comando));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Set_Popupmenu(bool Attiva)
{
    const int32_t st = record(QStringLiteral("Set_Popupmenu"), flag(Attiva));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::Ruota_Tutto(double x1, double y1, double z1, double x2, double y2, double z2, double Angolo)
{
    const int32_t st = record(QStringLiteral("Ruota_Tutto"), real(x1) + QStringLiteral(", ") + real(y1) + QStringLiteral(", ") + real(z1) + QStringLiteral(", ") + real(x2) + QStringLiteral(", ") + real(y2) + QStringLiteral(", ") + real(z2) + QStringLiteral(", ") + real(Angolo));
    if (st < 0)
        return st;
    return st;
}

// Keeps no link between the group and the number, and QEntita_AS_Blocco goes on returning 0 for
// gestore.
int32_t TRecordingKelvast::AssegnaGestoreGruppo(int32_t testa, int32_t gestore)
{
    const int32_t st = record(QStringLiteral("AssegnaGestoreGruppo"), QString::number(testa) + QStringLiteral(", ") + QString::number(gestore));
    if (st < 0)
        return st;
    return st;
}

// Notes are not collected for EseguiModificheStatoLayer, which logs a line of its own without
// arguments. To see which changes a client meant to apply together, take the lines of this method
// that stand before it in Calls.
int32_t TRecordingKelvast::AnnotaStatoLayer(const QString & nome, bool attivo)
{
    const int32_t st = record(QStringLiteral("AnnotaStatoLayer"), txt(nome) + QStringLiteral(", ") + flag(attivo));
    if (st < 0)
        return st;
    return st;
}

int32_t TRecordingKelvast::EseguiModificheStatoLayer()
{
    const int32_t st = record(QStringLiteral("EseguiModificheStatoLayer"), QString());
    if (st < 0)
        return st;
    return st;
}

// Value comes from nextHandle and the point buffer is not filled, so a client that goes on to read
// points gets whatever the test or earlier calls have stored there.
int32_t TRecordingKelvast::Leggi_Nodi_DaselezioneCorrente(int32_t * Value)
{
    const int32_t st = record(QStringLiteral("Leggi_Nodi_DaselezioneCorrente"), QString());
    if (st < 0)
        return st;
    if (Value) *Value = nextHandle();
    return st;
}

int32_t TRecordingKelvast::Cancella_Entita_Libere()
{
    const int32_t st = record(QStringLiteral("Cancella_Entita_Libere"), QString());
    if (st < 0)
        return st;
    return st;
}

} // namespace testsupport
