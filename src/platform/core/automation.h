// The object model that modules and their clients share: class and interface identifiers,
// status codes, reference-counted interfaces, class factories and the module entry points.
//
// An interface is an abstract C++ class derived from IUnknown. Every method returns an int32_t
// status (S_OK, E_FAIL, ...) and never lets an exception out; results come back through out
// pointers. Texts cross as QString, integers as int32_t, reals as double, flags as bool. A module
// built with hidden visibility exports its four entry points (see TVX_MODULE_EXPORT below) and
// nothing else, so the only thing it shares with its client is the layout of these classes.
#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Identifiers

// A class or interface identifier, written as "{F790CDE9-5C12-41A3-874B-099FB663C7BE}".
struct TGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    // Compile-time reading of a literal; a malformed literal does not compile.
    static consteval TGuid fromLiteral(const char (&text)[39])
    {
        TGuid g;
        if (text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' || text[19] != '-'
            || text[24] != '-')
            throw "malformed class identifier";
        g.data1 = static_cast<uint32_t>(hexRun(text, 1, 8));
        g.data2 = static_cast<uint16_t>(hexRun(text, 10, 4));
        g.data3 = static_cast<uint16_t>(hexRun(text, 15, 4));
        g.data4[0] = static_cast<uint8_t>(hexRun(text, 20, 2));
        g.data4[1] = static_cast<uint8_t>(hexRun(text, 22, 2));
        for (int i = 0; i < 6; ++i)
            g.data4[2 + i] = static_cast<uint8_t>(hexRun(text, 25 + 2 * i, 2));
        return g;
    }

    // Reads "{...}" (braces optional, any case); false for anything else.
    static bool parse(const QString &text, TGuid *out);
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case: the form the registry file holds.
    QString toString() const;
    bool isNull() const { return *this == TGuid(); }

    friend constexpr bool operator==(const TGuid &a, const TGuid &b) = default;

private:
    static consteval uint64_t hexRun(const char *text, int from, int count)
    {
        uint64_t v = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = text[i];
            int d = 0;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                throw "malformed class identifier";
            v = v * 16 + static_cast<uint64_t>(d);
        }
        return v;
    }
};

// ---------------------------------------------------------------------------------------------
// Status codes (the values the Windows program knew them by, so logs read the same)

inline constexpr int32_t S_OK = 0;
inline constexpr int32_t S_FALSE = 1;
inline constexpr int32_t E_NOTIMPL = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);
inline constexpr int32_t E_POINTER = static_cast<int32_t>(0x80004003u);
inline constexpr int32_t E_ABORT = static_cast<int32_t>(0x80004004u);
inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t E_UNEXPECTED = static_cast<int32_t>(0x8000FFFFu);
inline constexpr int32_t E_ACCESSDENIED = static_cast<int32_t>(0x80070005u);
inline constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
inline constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t CLASS_E_NOAGGREGATION = static_cast<int32_t>(0x80040110u);
inline constexpr int32_t CLASS_E_CLASSNOTAVAILABLE = static_cast<int32_t>(0x80040111u);
inline constexpr int32_t REGDB_E_CLASSNOTREG = static_cast<int32_t>(0x80040154u);
inline constexpr int32_t REGDB_E_WRITEREGDB = static_cast<int32_t>(0x80040151u);
inline constexpr int32_t CO_E_DLLNOTFOUND = static_cast<int32_t>(0x800401F8u);
inline constexpr int32_t CO_E_ERRORINDLL = static_cast<int32_t>(0x800401F9u);
inline constexpr int32_t SELFREG_E_CLASS = static_cast<int32_t>(0x80040201u);

constexpr bool succeeded(int32_t status) { return status >= 0; }
constexpr bool failed(int32_t status) { return status < 0; }

// A short Italian description of a status, e.g. "Classe non registrata (0x80040154)".
QString statusText(int32_t status);

// A failed status turned into an error by the calling routine (the way automation clients
// report a failed call). Carries the status and a message for the user.
class EOleSysError : public std::runtime_error
{
public:
    EOleSysError(const QString &message, int32_t status)
        : std::runtime_error(message.toStdString()), m_message(message), m_status(status)
    {
    }
    const QString &message() const { return m_message; }
    int32_t status() const { return m_status; }

private:
    QString m_message;
    int32_t m_status;
};

// The error information of the thread: what a module's object says about the failed status it
// has just answered, in words for the user, as the system keeps it for every module of a
// process on Windows. Objects set it when a member fails (and clear it when one starts); the
// caller's check takes it. Shared by every module of the process whatever copy of this layer it
// carries (it lives on the thread's QThread object, which all of them share through QtCore).
void setErrorInfo(int32_t status, const QString &text) noexcept;
void clearErrorInfo() noexcept;
// The text set for `status` on this thread, and no more after; empty when the last failure set
// was another status's or none was set.
QString takeErrorInfo(int32_t status);

// Raises EOleSysError for a failed status. The message is what the object said about it, where it
// said something; otherwise `what` names the call ("Translate") and the status is described.
inline void OleCheck(int32_t status, const QString &what = QString())
{
    if (failed(status)) {
        QString text = takeErrorInfo(status);
        if (text.isEmpty())
            text = what.isEmpty() ? statusText(status) : what + QStringLiteral(": ") + statusText(status);
        throw EOleSysError(text, status);
    }
}

// Runs a method body and turns whatever it throws into a status, so no exception ever crosses
// an interface: out of memory gives E_OUTOFMEMORY, an EOleSysError its own status, anything
// else E_FAIL.
template <class F>
int32_t guardedCall(F &&body) noexcept
{
    try {
        return std::forward<F>(body)();
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (const EOleSysError &e) {
        return failed(e.status()) ? e.status() : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

// ---------------------------------------------------------------------------------------------
// Interfaces

// The base of every interface. Objects are freed by their last Release, never by delete through
// an interface pointer (hence the protected, non-virtual destructor).
class IUnknown
{
public:
    static constexpr TGuid iid = TGuid::fromLiteral("{00000000-0000-0000-C000-000000000046}");

    // Fills *out with the object's interface iid (counted) or sets it to null and answers
    // E_NOINTERFACE; E_POINTER when out is null.
    virtual int32_t QueryInterface(const TGuid &iid, void **out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Makes objects of one class. Aggregation is not supported: a non-null outer gives
// CLASS_E_NOAGGREGATION.
class IClassFactory : public IUnknown
{
public:
    static constexpr TGuid iid = TGuid::fromLiteral("{00000001-0000-0000-C000-000000000046}");

    virtual int32_t CreateInstance(IUnknown *outer, const TGuid &iid, void **out) = 0;
    // Keeps the module loaded while locked (counted).
    virtual int32_t LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// An owning interface pointer: one reference, released when the pointer lets go.
template <class T>
class TComPtr
{
public:
    TComPtr() = default;
    TComPtr(std::nullptr_t) {}
    // Adds a reference to p.
    explicit TComPtr(T *p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    TComPtr(const TComPtr &o) : TComPtr(o.m_p) {}
    TComPtr(TComPtr &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~TComPtr() { reset(); }

    TComPtr &operator=(const TComPtr &o)
    {
        if (this != &o) {
            TComPtr copy(o);
            swap(copy);
        }
        return *this;
    }
    TComPtr &operator=(TComPtr &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    TComPtr &operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Takes over a reference the caller already owns (no AddRef).
    static TComPtr attach(T *p)
    {
        TComPtr r;
        r.m_p = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T *detach() { return std::exchange(m_p, nullptr); }

    void reset()
    {
        if (T *p = std::exchange(m_p, nullptr))
            p->Release();
    }
    void swap(TComPtr &o) noexcept { std::swap(m_p, o.m_p); }

    // For out parameters: releases what is held and hands out the slot.
    void **put()
    {
        reset();
        return reinterpret_cast<void **>(&m_p);
    }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Asks the object for another of its interfaces.
    template <class U>
    int32_t queryInterface(TComPtr<U> &out) const
    {
        if (!m_p) {
            out.reset();
            return E_POINTER;
        }
        return m_p->QueryInterface(U::iid, out.put());
    }

private:
    T *m_p = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Implementing objects inside a module

// Live objects and server locks of the module this code is built into: DllCanUnloadNow answers
// S_OK only when both are zero. Each module (and the program) has its own count, since each
// links its own hidden copy of this layer.
void moduleLock();
void moduleUnlock();
int32_t moduleLockCount();

// Reference counting for an implementation class. The class derives from its interface(s) and
// from TComRefCount, forwards AddRef/Release here and answers QueryInterface itself. Counts the
// object in the module's lock count for its lifetime.
class TComRefCount
{
public:
    TComRefCount() { moduleLock(); }
    TComRefCount(const TComRefCount &) = delete;
    TComRefCount &operator=(const TComRefCount &) = delete;
    virtual ~TComRefCount() { moduleUnlock(); }

protected:
    uint32_t addRefImpl() { return ++m_refs; }
    uint32_t releaseImpl()
    {
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<uint32_t> m_refs{1}; // the creator's reference
};

// Makes a new object of a class with a default constructor, holding one reference.
template <class T>
struct TNewObject {
    T *operator()() const { return new T(); }
};

// The class factory of a module class. T must answer QueryInterface itself; Make returns a new
// object holding one reference (by default through T's default constructor).
template <class T, class Make = TNewObject<T>>
class TClassFactory final : public IClassFactory, public TComRefCount
{
public:
    int32_t QueryInterface(const TGuid &iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IUnknown::iid || iid == IClassFactory::iid) {
            *out = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return addRefImpl(); }
    uint32_t Release() override { return releaseImpl(); }

    int32_t CreateInstance(IUnknown *outer, const TGuid &iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return guardedCall([&] {
            T *object = Make()();
            const int32_t hr = object->QueryInterface(iid, out);
            object->Release(); // the object's own creator reference; *out holds it when found
            return hr;
        });
    }
    int32_t LockServer(bool lock) override
    {
        if (lock)
            moduleLock();
        else
            moduleUnlock();
        return S_OK;
    }
};

// ---------------------------------------------------------------------------------------------
// Module entry points
//
// A module exports, with C linkage and default visibility:
//   int32_t DllGetClassObject(const platform::TGuid *clsid, const platform::TGuid *iid, void **out);
//   int32_t DllCanUnloadNow();        // S_OK when nothing of the module is in use, else S_FALSE
//   int32_t DllRegisterServer();      // writes its classes into the class registry
//   int32_t DllUnregisterServer();    // removes them
// DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE for a class the module does not make.

#define TVX_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

using DllGetClassObjectFn = int32_t (*)(const TGuid *clsid, const TGuid *iid, void **out);
using DllCanUnloadNowFn = int32_t (*)();
using DllRegisterServerFn = int32_t (*)();
using DllUnregisterServerFn = int32_t (*)();

// The path of the shared object (or executable) that holds the given address: how a module
// finds its own file to register it and to locate the data beside it. "" when unknown.
QString modulePathOf(const void *address);

} // namespace platform
