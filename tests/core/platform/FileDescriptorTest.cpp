/*
 * Checks the owning wrapper for a POSIX file descriptor. Destruction closes the descriptor, and
 * moves hand ownership over without closing. Move assignment closes what the target held. release
 * gives the number away open, reset closes the old number, and close returns an errno value.
 * Whether a number is still open is probed with fcntl(F_GETFD), which fails on a closed
 * descriptor.
 */
#include "platform/FileDescriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qnt {
namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

int openNull() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(FileDescriptorTest, ClosesExactlyOnceWhereverOwnershipEnds) {
    int number = -1;
    {
        const FileDescriptor owner(openNull());
        number = owner.get();
        ASSERT_TRUE(owner.valid());
        EXPECT_TRUE(isOpen(number));
    }
    EXPECT_FALSE(isOpen(number)) << "closed when the owner goes away";

    FileDescriptor first(openNull());
    number = first.get();
    FileDescriptor second(std::move(first));
    // Reading a moved-from owner here is intended: it must hold -1.
    EXPECT_FALSE(first.valid()) << "a moved-from owner is empty";
    EXPECT_EQ(first.get(), -1);
    EXPECT_EQ(second.get(), number);
    EXPECT_TRUE(isOpen(number)) << "a move does not close";

    FileDescriptor third(openNull());
    const int replaced = third.get();
    third = std::move(second);
    EXPECT_FALSE(isOpen(replaced)) << "move assignment closes what the target held";
    EXPECT_EQ(third.get(), number);
    EXPECT_TRUE(isOpen(number));

    // Owners kept in a growing vector (a walk's open folders) survive reallocation.
    std::vector<FileDescriptor> owners;
    // Growing from empty to twenty elements makes the vector reallocate and move its owners. Every
    // number must still be open afterwards, so no move may close.
    for (int i = 0; i < 20; ++i) {
        owners.emplace_back(openNull());
    }
    for (const auto& owner : owners) {
        EXPECT_TRUE(isOpen(owner.get()));
    }
}

TEST(FileDescriptorTest, ReleaseResetAndCloseHandOverOrReport) {
    EXPECT_FALSE(FileDescriptor(-1).valid());
    // Any negative number is stored as -1, so get never reports another invalid value.
    EXPECT_EQ(FileDescriptor(-5).get(), -1);

    FileDescriptor owner(openNull());
    const int released = owner.release();
    EXPECT_FALSE(owner.valid());
    EXPECT_TRUE(isOpen(released)) << "release hands the descriptor over open";
    owner.reset(released);
    EXPECT_EQ(owner.get(), released);
    owner.reset(openNull());
    EXPECT_FALSE(isOpen(released)) << "reset closes the old descriptor";

    const int number = owner.get();
    EXPECT_EQ(owner.close(), 0);
    EXPECT_FALSE(isOpen(number));
    EXPECT_FALSE(owner.valid());
    // After close the owner is empty, so a second close returns EBADF.
    EXPECT_EQ(owner.close(), EBADF) << "nothing left to close";
}

} // namespace
} // namespace qnt
