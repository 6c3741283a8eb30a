"""What the corpus is made of: the pool every file's bytes come from, and the names and times."""

import os
import random
import struct
import time

KiB = 1024
MiB = 1024 * KiB
POOL_SIZE = 64 * MiB
# Modification times are spread over 2014-12 .. 2024-07.
EARLIEST = 1_420_000_000
TIME_SPAN = 300_000_000

# Odd but legal names (bytes). Each use appends a number, so that they never collide.
ODD_NAMES = [
    b"with space", b"two  spaces ", b" leading space", b"quote'single", b'quote"double',
    b"back\\slash", b"new\nline", b"tab\there", b"-leading-dash", b"--rf",
    b"inv\xff\xfeutf8", b"latin1-caf\xe9", b"lone\x80cont", b"overlong\xc0\xaf",
    "caf\u00e9-nfc".encode(), "cafe\u0301-nfd".encode(), "\u4e2d\u6587\u6587\u4ef6".encode(),
    "\u7e41\u9ad4\u5b57".encode(), "emoji-\U0001F600".encode(), "\u05e2\u05d1\u05e8\u05d9\u05ea-rtl".encode(),
    b"glob*?[x]{a,b}", b"semi;pipe|amp&", b"dollar$HOME", b"percent%s%n", b"trailing.dot.",
    b"ctrl\x01\x1b[31m", b"del\x7f", b"CON", b"aux.txt", b"#hash", b"~tilde", b"colon:name",
]

STARTED = time.monotonic()


def log(message):
    print(f"[{time.monotonic() - STARTED:6.1f}s] {message}", flush=True)


class Pool:
    """The source of every file's bytes: one seeded block of random data, read as a ring."""

    def __init__(self, seed):
        self.data = memoryview(random.Random(seed).randbytes(POOL_SIZE))

    def write(self, fd, offset, length):
        offset %= POOL_SIZE
        while length > 0:
            chunk = self.data[offset:offset + min(length, POOL_SIZE - offset)]
            length -= len(chunk)
            offset = 0
            while chunk:
                chunk = chunk[os.write(fd, chunk):]

    def write_file(self, path, pieces, mtime, patches=(), dir_fd=None):
        """Creates the regular file path from pieces [(length, pool offset), ...], then writes
        the patches [(position, bytes), ...] (sorted, not overlapping) over them."""
        size = sum(length for length, _ in pieces)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=dir_fd)
        try:
            position = 0
            for at, data in sorted(patches):
                self._write_range(fd, pieces, position, at)
                os.write(fd, data)
                position = at + len(data)
            self._write_range(fd, pieces, position, size)
            os.utime(fd, ns=(mtime * 10**9, mtime * 10**9))
        finally:
            os.close(fd)

    def _write_range(self, fd, pieces, begin, end):
        start = 0
        for length, offset in pieces:
            low, high = max(begin, start), min(end, start + length)
            if low < high:
                self.write(fd, offset + (low - start), high - low)
            start += length


def set_mtime(path, mtime, follow=True):
    os.utime(path, ns=(mtime * 10**9, mtime * 10**9), follow_symlinks=follow)


def odd_name(rng, number):
    return rng.choice(ODD_NAMES) + b"-%d" % number


def tag(number):
    """The 8 bytes that make a file's content its own."""
    return struct.pack("<Q", number)


def escaped(name):
    """name as manifest text: bytes outside 0x20..0x7e, and the backslash, as \\xHH."""
    return "".join(chr(c) if 0x20 <= c < 0x7f and c != 0x5c else "\\x%02x" % c for c in name)
