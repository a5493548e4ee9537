// The handle owner: an owned handle is closed exactly once, a borrowed one never.
#include "os_coshandle.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
// GetHandleInformation fails on a handle value that is no longer open, so this tells an open
// handle from a closed one.
bool IsOpenHandle(HANDLE a_handle)
{
    DWORD dwFlags = 0;
    return GetHandleInformation(a_handle, &dwFlags) != FALSE;
}

HANDLE NewEvent()
{
    // Each call makes an unnamed, manual-reset, unsignaled event, used only as a kernel handle
    // that can be closed.
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}
}  // namespace

// Resetting to a new handle closes the old one. Resetting to the handle already held leaves it
// open. Leaving the scope closes whatever is still held.
TEST(HandleOwner, ClosesWhatItOwnsOnceWhenResetOrGone)
{
    HANDLE hevent = NewEvent();
    HANDLE heventOther = NewEvent();
    ASSERT_TRUE(hevent && heventOther);
    {
        OsHandle<OsKernelHandleTraits> handle(hevent);
        EXPECT_TRUE(handle.IsValid());
        handle.Reset(heventOther);   // the first one goes, the second is held
        EXPECT_FALSE(IsOpenHandle(hevent));
        EXPECT_TRUE(IsOpenHandle(heventOther));
        handle.Reset(heventOther);   // the same handle again is not closed
        EXPECT_TRUE(IsOpenHandle(heventOther));
    }
    EXPECT_FALSE(IsOpenHandle(heventOther));
}

// After the move the source is empty, so its destructor closes nothing. Release returns the handle
// and empties the owner, which leaves closing it to the test.
TEST(HandleOwner, MoveHandsOverReleaseGivesUp)
{
    HANDLE hevent = NewEvent();
    ASSERT_TRUE(hevent);
    OsHandle<OsKernelHandleTraits> handleTarget;
    {
        OsHandle<OsKernelHandleTraits> handleSource(hevent);
        handleTarget = std::move(handleSource);
        EXPECT_FALSE(handleSource.IsValid());
    }
    EXPECT_TRUE(IsOpenHandle(hevent));
    EXPECT_EQ(hevent, handleTarget.Release());
    EXPECT_FALSE(handleTarget.IsValid());
    EXPECT_TRUE(IsOpenHandle(hevent));
    CloseHandle(hevent);
}

// File handles use INVALID_HANDLE_VALUE as "no handle" and kernel handles use null. A failed
// CreateFileW returns INVALID_HANDLE_VALUE, so the owner stays empty.
TEST(HandleOwner, EachKindHasOneNoHandleValue)
{
    OsHandle<OsFileHandleTraits> hfile;
    EXPECT_EQ(INVALID_HANDLE_VALUE, hfile.Get());
    EXPECT_FALSE(hfile.IsValid());
    hfile.Reset(CreateFileW(L"Z:\\no\\such\\folder\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(hfile.IsValid());
    OsHandle<OsKernelHandleTraits> hkernel;
    EXPECT_EQ(nullptr, hkernel.Get());
    EXPECT_FALSE(hkernel.IsValid());
}

// Own over a borrowed handle only forgets it, and moving carries ownership along. Borrow over an
// owned handle closes that one. At the end of the scope the borrowed handle is still open.
TEST(HandleOwner, BorrowedIsForgottenOwnedIsClosed)
{
    HANDLE heventBorrowed = NewEvent();
    HANDLE heventOwned = NewEvent();
    ASSERT_TRUE(heventBorrowed && heventOwned);
    {
        OsHandleOwnedOrBorrowed<OsKernelHandleTraits> handle;
        handle.Borrow(heventBorrowed);
        EXPECT_EQ(heventBorrowed, handle.Get());
        EXPECT_FALSE(handle.IsOwned());
        handle.Own(heventOwned);   // the borrowed one is only forgotten
        EXPECT_TRUE(IsOpenHandle(heventBorrowed));
        EXPECT_TRUE(handle.IsOwned());
        OsHandleOwnedOrBorrowed<OsKernelHandleTraits> handleMoved(std::move(handle));
        EXPECT_FALSE(handle.IsValid());
        EXPECT_EQ(heventOwned, handleMoved.Get());
        handleMoved.Borrow(heventBorrowed);   // the owned one is closed
        EXPECT_FALSE(IsOpenHandle(heventOwned));
    }
    EXPECT_TRUE(IsOpenHandle(heventBorrowed));
    CloseHandle(heventBorrowed);
}

// Abandon empties the holder without closing even a handle it owns.
TEST(HandleOwner, AbandonForgetsEvenWhatItOwns)
{
    HANDLE hevent = NewEvent();
    ASSERT_TRUE(hevent);
    {
        OsHandleOwnedOrBorrowed<OsKernelHandleTraits> handle;
        handle.Own(hevent);
        handle.Abandon();
        EXPECT_FALSE(handle.IsValid());
    }
    EXPECT_TRUE(IsOpenHandle(hevent));
    CloseHandle(hevent);
}
