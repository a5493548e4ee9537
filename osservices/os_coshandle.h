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
    static HANDLE Invalid() { return nullptr; }   ///< the one \"no handle\" value @return null
    /// Closes the handle.
    /// @param a_handle a valid handle, closed with CloseHandle.
    static void Close(HANDLE a_handle) { CloseHandle(a_handle); }
};

/// Files and devices: CreateFile reports failure as INVALID_HANDLE_VALUE.
struct OsFileHandleTraits
{
    typedef HANDLE Type;   ///< the handle's type
    /// The one \"no handle\" value.
    /// @return INVALID_HANDLE_VALUE
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    /// Closes the handle.
    /// @param a_handle a valid handle, closed with CloseHandle.
    static void Close(HANDLE a_handle) { CloseHandle(a_handle); }
};

/// Loaded libraries and modules.
struct OsLibraryTraits
{
    typedef HMODULE Type;   ///< the handle's type
    static HMODULE Invalid() { return nullptr; }   ///< the one \"no handle\" value @return null
    /// Closes the handle.
    /// @param a_hmodule a loaded library, released with FreeLibrary.
    static void Close(HMODULE a_hmodule) { FreeLibrary(a_hmodule); }
};

/// Views of a file mapping.
struct OsViewTraits
{
    typedef void* Type;   ///< the handle's type
    static void* Invalid() { return nullptr; }   ///< the one \"no handle\" value @return null
    /// Closes the handle.
    /// @param a_pvView the base address of a mapped view, unmapped with UnmapViewOfFile.
    static void Close(void* a_pvView) { UnmapViewOfFile(a_pvView); }
};

/// Owns a handle of the kind its traits name and closes it exactly once. Not synchronised: one thread uses an
/// object at a time.
template <class TTraits>
class OsHandle
{
public:
    typedef typename TTraits::Type Type;   ///< the handle's type

    OsHandle() : m_handle(TTraits::Invalid()) {}   ///< holds no handle
    /// Owns a_handle.
    /// @param a_handle the handle to own (the "no handle" value holds none); closed by this object.
    explicit OsHandle(Type a_handle) : m_handle(a_handle) {}
    ~OsHandle() { Reset(); }   ///< closes what it holds

    /// Takes a_other's handle.
    /// @param a_other the owner given up; it holds no handle afterwards.
    OsHandle(OsHandle&& a_other) : m_handle(a_other.Release()) {}
    /// Closes what it holds and takes a_other's handle.
    /// @param a_other the owner given up; it holds no handle afterwards. Itself does nothing.
    /// @return this object.
    OsHandle& operator=(OsHandle&& a_other)
    {
        if (this != &a_other) Reset(a_other.Release());
        return *this;
    }
    OsHandle(const OsHandle&) = delete;
    OsHandle& operator=(const OsHandle&) = delete;

    /// The handle, still owned.
    /// @return the handle; this object keeps owning it.
    Type Get() const { return m_handle; }
    /// Whether it holds a handle.
    /// @return true when it holds one.
    bool IsValid() const { return m_handle != TTraits::Invalid(); }

    /// Closes what it holds (if anything) and takes a_handle.
    /// @param a_handle the handle to own; the default holds none. The handle already held is not closed.
    void Reset(Type a_handle = TTraits::Invalid())
    {
        Type handleOld = m_handle;
        m_handle = a_handle;
        if (handleOld != TTraits::Invalid() && handleOld != a_handle) TTraits::Close(handleOld);
    }

    /// Gives the handle up without closing it: the caller owns it now.
    /// @return the handle, or the "no handle" value.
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
/// owns (only forgotten). Not synchronised: one thread uses an object at a time.
template <class TTraits>
class OsHandleOwnedOrBorrowed
{
public:
    typedef typename TTraits::Type Type;   ///< the handle's type

    OsHandleOwnedOrBorrowed() : m_handleBorrowed(TTraits::Invalid()) {}   ///< holds no handle

    /// Takes a_other's handle, owned or borrowed as it was.
    /// @param a_other the holder given up; it holds no handle afterwards.
    OsHandleOwnedOrBorrowed(OsHandleOwnedOrBorrowed&& a_other)
        : m_handleOwned(std::move(a_other.m_handleOwned)),
          m_handleBorrowed(a_other.m_handleBorrowed)
    {
        a_other.m_handleBorrowed = TTraits::Invalid();
    }
    /// Closes a handle of its own and takes a_other's, owned or borrowed as it was.
    /// @param a_other the holder given up; it holds no handle afterwards. Itself does nothing.
    /// @return this object.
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
    /// @return the handle, still held by this object; the "no handle" value when it holds none.
    Type Get() const { return m_handleOwned.IsValid() ? m_handleOwned.Get() : m_handleBorrowed; }
    /// Whether it holds a handle.
    /// @return true when it holds one, owned or borrowed.
    bool IsValid() const { return Get() != TTraits::Invalid(); }
    /// Whether it will close the handle.
    /// @return true for a handle of its own.
    bool IsOwned() const { return m_handleOwned.IsValid(); }

    /// Closes a handle of its own, forgets a borrowed one, and owns a_handle.
    /// @param a_handle the handle to own; closed by this object.
    void Own(Type a_handle)
    {
        m_handleBorrowed = TTraits::Invalid();
        m_handleOwned.Reset(a_handle);
    }
    /// Closes a handle of its own, forgets a borrowed one, and borrows a_handle.
    /// @param a_handle the handle to borrow; its owner closes it, after this object has forgotten it.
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
