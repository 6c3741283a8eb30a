#pragma once

namespace qnt {

// Owns one open file descriptor and closes it when it goes away. Move-only: a move hands the
// descriptor over and leaves the source empty (-1). get() lends the number for calls such as
// openat, fstatat, renameat or unlinkat without giving up ownership.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    // Takes ownership of fd; a negative value (a failed open) makes an empty owner.
    explicit FileDescriptor(int fd) noexcept : m_fd(fd < 0 ? -1 : fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // The descriptor, or -1 when empty.
    [[nodiscard]] int get() const noexcept { return m_fd; }
    [[nodiscard]] bool valid() const noexcept { return m_fd >= 0; }
    // Closes the descriptor held (if any) and takes fd instead.
    void reset(int fd = -1) noexcept;
    // Gives the descriptor up without closing it; the owner is empty afterwards.
    [[nodiscard]] int release() noexcept;
    // Closes now and reports how: 0, or the errno of close (a write-back error, for example,
    // which a writer must not ignore). The owner is empty afterwards either way; an empty owner
    // gives EBADF.
    [[nodiscard]] int close() noexcept;

private:
    int m_fd = -1;
};

} // namespace qnt
