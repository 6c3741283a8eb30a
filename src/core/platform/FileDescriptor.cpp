/*
 * Every path that drops ownership goes through release, and every held number is closed through
 * reset or close.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace qnt {

FileDescriptor::~FileDescriptor() {
    reset();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

void FileDescriptor::reset(int fd) noexcept {
    const int old = m_fd;
    // Negative values become -1. Resetting to the number already held keeps it open.
    m_fd = fd < 0 ? -1 : fd;
    if (old >= 0 && old != m_fd) {
        // Linux frees the number even when close reports an error: never retried.
        ::close(old);
    }
}

int FileDescriptor::release() noexcept {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int FileDescriptor::close() noexcept {
    const int fd = release();
    if (fd < 0) {
        return EBADF;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace qnt
