// The CAD server's automation object: its lifetime, its interfaces and the guard every member
// runs in. The members themselves live in comKelvast_<family>.cpp (see comKelvast_p.h).
#include "cadserver/automation/comKelvast_p.h"
#include "platform/core/errortext.h"

#include "cadserver/window/Fomcad.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"

#include <exception>
#include <stdexcept>

namespace kelvast {

namespace {

constexpr int32_t CONNECT_E_ADVISELIMIT = static_cast<int32_t>(0x80040201u);
constexpr int32_t CONNECT_E_NOCONNECTION = static_cast<int32_t>(0x80040200u);

} // namespace

TComKelvast::~TComKelvast()
{
    // A series of prints its client left open ends with the object: its pages are kept.
    if (m_printSeries && m_window)
        m_window->EndPrintSeries();
    // Frees the engine, the drawing and every CAD sub-window without asking to save.
    delete m_window.data();
    if (m_sink)
        m_sink->Release();
}

int32_t TComKelvast::QueryInterface(const platform::TGuid &iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == platform::IUnknown::iid || iid == IComKelvast::iid)
        *out = static_cast<IComKelvast *>(this);
    else if (iid == IKelvastErrorInfo::iid)
        *out = static_cast<IKelvastErrorInfo *>(this);
    else if (iid == IKelvastEventSource::iid)
        *out = static_cast<IKelvastEventSource *>(this);
    else if (iid == IKelvastPrintSeries::iid)
        *out = static_cast<IKelvastPrintSeries *>(this);
    else {
        *out = nullptr;
        return platform::E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

int32_t TComKelvast::GetLastErrorText(QString *Value)
{
    if (!Value)
        return E_POINTER;
    *Value = m_lastError;
    return S_OK;
}

int32_t TComKelvast::Advise(IComKelvastEvents *sink, uint32_t *cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    if (m_sink)
        return CONNECT_E_ADVISELIMIT;
    m_sink = sink;
    m_sink->AddRef();
    *cookie = ++m_cookie;
    return S_OK;
}

int32_t TComKelvast::Unadvise(uint32_t cookie)
{
    if (!m_sink || cookie != m_cookie)
        return CONNECT_E_NOCONNECTION;
    m_sink->Release();
    m_sink = nullptr;
    return S_OK;
}

int32_t TComKelvast::init_Cadform(THwnd parent, bool bordi, THwnd *Value)
{
    return call([&] {
        if (m_window)
            throw std::runtime_error("la finestra grafica esiste gia");
        TFormcad *form = TFormcad::CreateHosted(nullptr, bordi, parent);
        m_window = form;
        put(Value, form->Handle());
    });
}

int32_t TComKelvast::Versione_OleI(int32_t *Value)
{
    return call([&] { put(Value, kInterfaceVersion); });
}

int32_t TComKelvast::call(TMemberBody body) noexcept
{
    // Whatever the call changes in a drawing is the client's, not the user's.
    const TClientCallScope client;
    platform::clearErrorInfo();
    // The reason goes to the client's check as the thread's error information too, so the user
    // reads it instead of a status code.
    auto failWith = [this](int32_t status, const QString &text) {
        m_lastError = text;
        platform::setErrorInfo(status, text);
        return status;
    };
    try {
        body();
        m_lastError.clear();
        return S_OK;
    } catch (const EOleSysError &e) {
        return failWith(platform::failed(e.status()) ? e.status() : E_UNEXPECTED, e.message());
    } catch (const drawing::EPlotraException &e) {
        return failWith(E_UNEXPECTED, e.message());
    } catch (const std::bad_alloc &) {
        return failWith(platform::E_OUTOFMEMORY, QStringLiteral("Memoria insufficiente"));
    } catch (const std::exception &e) {
        return failWith(E_UNEXPECTED, platform::userMessageOf(e));
    } catch (...) {
        return failWith(E_UNEXPECTED, QStringLiteral("Errore imprevisto"));
    }
}

void notAvailable(const QString &member)
{
    throw EOleSysError(drawing::TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : ")
                           + member,
                       E_NOTIMPL);
}

int32_t TComKelvast::notYet(const char *member)
{
    return call([&] { notAvailable(QString::fromLatin1(member)); });
}

TFormcad &TComKelvast::window()
{
    if (!m_window)
        throw EOleSysError(drawing::TranslateText(QStringLiteral("Finestra grafica non inizializzata (init_Cadform)")), E_UNEXPECTED);
    return *m_window;
}

TFormcad &TComKelvast::windowToReplace()
{
    TFormcad &w = window();
    // What the client drew itself it draws again and asks nothing about.
    if (!w.QueryKeepUserWork())
        throw EOleSysError(drawing::TranslateText(QStringLiteral("Operazione interrotta")), platform::E_ABORT);
    return w;
}

Tcadeng &TComKelvast::engine()
{
    return window().Engine();
}

TRpoint TComKelvast::view(double x, double y, double z)
{
    TRpoint p{x, y, z};
    engine().WorldToView(p);
    return p;
}

TRpoint TComKelvast::worldCursor()
{
    TRpoint p = window().CursorPoint();
    engine().ViewToWorld(p);
    return p;
}

IComKelvast *CreateComKelvast()
{
    return new TComKelvast();
}

} // namespace kelvast
