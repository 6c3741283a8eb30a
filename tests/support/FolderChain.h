#pragma once

// A chain of folders far deeper than a path the kernel takes in one call, made and removed
// through descriptors.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <utility>

namespace qnt::test {

// A chain of `depth` folders named "d" below base. Every `every` levels it holds a file of about
// 5 KB ("f.bin") and a link whose target is too long to live in the inode, so the link takes a
// block of its own.
class FolderChain {
public:
    FolderChain(std::string base, int depth, int every) : m_base(std::move(base)) {
        int fd = ::open(m_base.c_str(), O_RDONLY | O_DIRECTORY);
        const std::string longTarget(200, 't');
        for (int level = 0; level < depth && fd >= 0; ++level) {
            if (level % every == every - 1) {
                const int file = ::openat(fd, "f.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                const std::string content(5000 + static_cast<std::size_t>(level), 'f');
                EXPECT_EQ(::write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
                ::close(file);
                EXPECT_EQ(::symlinkat(longTarget.c_str(), fd, "far"), 0);
            }
            EXPECT_EQ(::mkdirat(fd, "d", 0755), 0);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        EXPECT_GE(fd, 0);
        ::close(fd);
    }
    // Moves each level's subfolder up before removing the level: no long path, no deep recursion.
    ~FolderChain() {
        const int top = ::open(m_base.c_str(), O_RDONLY | O_DIRECTORY);
        for (;;) {
            const int level = ::openat(top, "d", O_RDONLY | O_DIRECTORY);
            if (level < 0) {
                break;
            }
            const bool deeper = ::renameat(level, "d", top, "next") == 0;
            ::unlinkat(level, "f.bin", 0);
            ::unlinkat(level, "far", 0);
            ::close(level);
            ::unlinkat(top, "d", AT_REMOVEDIR);
            if (!deeper || ::renameat(top, "next", top, "d") != 0) {
                break;
            }
        }
        ::close(top);
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

private:
    std::string m_base;
};

} // namespace qnt::test
