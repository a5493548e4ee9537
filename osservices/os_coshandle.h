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

/// Kernel objects whose creation returns null on failure: events, mutexes,
/// file mappings, processes, threads.
struct OsKernelHandleTraits
{
    typedef HANDLE Type;   ///< the handle's type
    static HANDLE Invalid() { return nullptr; }   ///< the one \"no handle\" value
    static void Close(HANDLE a_handle) { CloseHandle(a_handle); }   ///< closes the handle
};

/// Files and devices: CreateFile reports failure as INVALID_HANDLE_VALUE.
struct OsFileHandleTraits
{
    typedef HANDLE Type;   ///< the handle's type
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }   ///< the one \"no handle\" value
    static void Close(HANDLE a_handle) { CloseHandle(a_handle); }   ///< closes the handle
};

/// Loaded libraries and modules.
struct OsLibraryTraits
{
    typedef HMODULE Type;   ///< the handle's type
    static HMODULE Invalid() { return nullptr; }   ///< the one \"no handle\" value
    static void Close(HMODULE a_hmodule) { FreeLibrary(a_hmodule); }   ///< closes the handle
};

/// Views of a file mapping.
struct OsViewTraits
{
    typedef void* Type;   ///< the handle's type
    static void* Invalid() { return nullptr; }   ///< the one \"no handle\" value
    static void Close(void* a_pvView) { UnmapViewOfFile(a_pvView); }   ///< closes the handle
};

/// Owns a handle of the kind its traits name and closes it exactly once.
template <class TTraits>
class OsHandle
{
public:
    typedef typename TTraits::Type Type;   ///< the handle's type

    OsHandle() : m_handle(TTraits::Invalid()) {}   ///< holds no handle
    explicit OsHandle(Type a_handle) : m_handle(a_handle) {}   ///< owns a_handle
    ~OsHandle() { Reset(); }   ///< closes what it holds

    OsHandle(OsHandle&& a_other) : m_handle(a_other.Release()) {}   ///< takes a_other's handle
    /// Closes what it holds and takes a_other's handle.
    OsHandle& operator=(OsHandle&& a_other)
    {
        if (this != &a_other) Reset(a_other.Release());
        return *this;
    }
    OsHandle(const OsHandle&) = delete;
    OsHandle& operator=(const OsHandle&) = delete;

    Type Get() const { return m_handle; }   ///< the handle, still owned
    bool IsValid() const { return m_handle != TTraits::Invalid(); }   ///< whether it holds a handle

    /// Closes what it holds (if anything) and takes a_handle.
    void Reset(Type a_handle = TTraits::Invalid())
    {
        Type handleOld = m_handle;
        m_handle = a_handle;
        if (handleOld != TTraits::Invalid() && handleOld != a_handle) TTraits::Close(handleOld);
    }

    /// Gives the handle up without closing it: the caller owns it now.
    Type Release()
    {
        Type handle = m_handle;
        m_handle = TTraits::Invalid();
        return handle;
    }

private:
    Type m_handle;
};

/// Holds a handle of its own (closed like OsHandle's) or one someone else
/// owns (only forgotten).
template <class TTraits>
class OsHandleOwnedOrBorrowed
{
public:
    typedef typename TTraits::Type Type;   ///< the handle's type

    OsHandleOwnedOrBorrowed() : m_handleBorrowed(TTraits::Invalid()) {}   ///< holds no handle

    /// Takes a_other's handle, owned or borrowed as it was.
    OsHandleOwnedOrBorrowed(OsHandleOwnedOrBorrowed&& a_other)
        : m_handleOwned(std::move(a_other.m_handleOwned)),
          m_handleBorrowed(a_other.m_handleBorrowed)
    {
        a_other.m_handleBorrowed = TTraits::Invalid();
    }
    /// Closes a handle of its own and takes a_other's, owned or borrowed as it was.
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

    /// The handle, owned or borrowed.
    Type Get() const { return m_handleOwned.IsValid() ? m_handleOwned.Get() : m_handleBorrowed; }
    bool IsValid() const { return Get() != TTraits::Invalid(); }   ///< whether it holds a handle
    bool IsOwned() const { return m_handleOwned.IsValid(); }   ///< whether it will close the handle

    /// Closes a handle of its own, forgets a borrowed one, and owns a_handle.
    void Own(Type a_handle)
    {
        m_handleBorrowed = TTraits::Invalid();
        m_handleOwned.Reset(a_handle);
    }
    /// Closes a handle of its own, forgets a borrowed one, and borrows a_handle.
    void Borrow(Type a_handle)
    {
        m_handleOwned.Reset();
        m_handleBorrowed = a_handle;
    }
    /// Closes a handle of its own and forgets a borrowed one.
    void Reset() { Borrow(TTraits::Invalid()); }

    /// Forgets the handle without closing it, whoever owned it.
    void Abandon()
    {
        m_handleOwned.Release();
        m_handleBorrowed = TTraits::Invalid();
    }

private:
    OsHandle<TTraits> m_handleOwned;
    Type m_handleBorrowed;
};
