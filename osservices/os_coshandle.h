// Handles that own themselves: who closes a system handle is visible in its
// type, and the handle is closed exactly once, on every path.
//
// OsHandle<traits> owns what it holds: it closes the handle when it is reset,
// given another one, or goes out of scope. OsHandleOwnedOrBorrowed<traits>
// holds either a handle of its own (closed like OsHandle's) or one that
// someone else owns (a module the process already had, a caller's handle),
// which it only forgets. Both are move-only.
//
// Traits name the handle's type, its "no handle" value and how it is closed:
//   struct Traits { typedef T Type; static T Invalid(); static void Close(T); };
// Each kind of handle has exactly one "no handle" value: the one its creating
// call returns on failure.
#pragma once

#include <windows.h>

#include <utility>

// Kernel objects whose creation returns null on failure: events, mutexes,
// file mappings, processes, threads.
struct OsKernelHandleTraits
{
    typedef HANDLE Type;
    static HANDLE Invalid() { return nullptr; }
    static void Close(HANDLE a_handle) { CloseHandle(a_handle); }
};

// Files and devices: CreateFile reports failure as INVALID_HANDLE_VALUE.
struct OsFileHandleTraits
{
    typedef HANDLE Type;
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE a_handle) { CloseHandle(a_handle); }
};

// Loaded libraries and modules.
struct OsLibraryTraits
{
    typedef HMODULE Type;
    static HMODULE Invalid() { return nullptr; }
    static void Close(HMODULE a_hmodule) { FreeLibrary(a_hmodule); }
};

// Views of a file mapping.
struct OsViewTraits
{
    typedef void* Type;
    static void* Invalid() { return nullptr; }
    static void Close(void* a_pvView) { UnmapViewOfFile(a_pvView); }
};

template <class TTraits>
class OsHandle
{
public:
    typedef typename TTraits::Type Type;

    OsHandle() : m_handle(TTraits::Invalid()) {}
    explicit OsHandle(Type a_handle) : m_handle(a_handle) {}
    ~OsHandle() { Reset(); }

    OsHandle(OsHandle&& a_other) : m_handle(a_other.Release()) {}
    OsHandle& operator=(OsHandle&& a_other)
    {
        if (this != &a_other) Reset(a_other.Release());
        return *this;
    }
    OsHandle(const OsHandle&) = delete;
    OsHandle& operator=(const OsHandle&) = delete;

    Type Get() const { return m_handle; }
    bool IsValid() const { return m_handle != TTraits::Invalid(); }

    // Closes what it holds (if anything) and takes a_handle.
    void Reset(Type a_handle = TTraits::Invalid())
    {
        Type handleOld = m_handle;
        m_handle = a_handle;
        if (handleOld != TTraits::Invalid() && handleOld != a_handle) TTraits::Close(handleOld);
    }

    // Gives the handle up without closing it: the caller owns it now.
    Type Release()
    {
        Type handle = m_handle;
        m_handle = TTraits::Invalid();
        return handle;
    }

private:
    Type m_handle;
};

template <class TTraits>
class OsHandleOwnedOrBorrowed
{
public:
    typedef typename TTraits::Type Type;

    OsHandleOwnedOrBorrowed() : m_handleBorrowed(TTraits::Invalid()) {}

    OsHandleOwnedOrBorrowed(OsHandleOwnedOrBorrowed&& a_other)
        : m_handleOwned(std::move(a_other.m_handleOwned)),
          m_handleBorrowed(a_other.m_handleBorrowed)
    {
        a_other.m_handleBorrowed = TTraits::Invalid();
    }
    OsHandleOwnedOrBorrowed& operator=(OsHandleOwnedOrBorrowed&& a_other)
    {
        if (this == &a_other) return *this;
        m_handleOwned = std::move(a_other.m_handleOwned);
        m_handleBorrowed = a_other.m_handleBorrowed;
        a_other.m_handleBorrowed = TTraits::Invalid();
        return *this;
    }
    OsHandleOwnedOrBorrowed(const OsHandleOwnedOrBorrowed&) = delete;
    OsHandleOwnedOrBorrowed& operator=(const OsHandleOwnedOrBorrowed&) = delete;

    Type Get() const { return m_handleOwned.IsValid() ? m_handleOwned.Get() : m_handleBorrowed; }
    bool IsValid() const { return Get() != TTraits::Invalid(); }
    bool IsOwned() const { return m_handleOwned.IsValid(); }

    // Closes a handle of its own, forgets a borrowed one, and holds a_handle:
    // closed in its turn, or only forgotten when borrowed.
    void Own(Type a_handle)
    {
        m_handleBorrowed = TTraits::Invalid();
        m_handleOwned.Reset(a_handle);
    }
    void Borrow(Type a_handle)
    {
        m_handleOwned.Reset();
        m_handleBorrowed = a_handle;
    }
    void Reset() { Borrow(TTraits::Invalid()); }

    // Forgets the handle without closing it, whoever owned it.
    void Abandon()
    {
        m_handleOwned.Release();
        m_handleBorrowed = TTraits::Invalid();
    }

private:
    OsHandle<TTraits> m_handleOwned;
    Type m_handleBorrowed;
};
