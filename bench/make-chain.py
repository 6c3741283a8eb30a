#!/usr/bin/env python3
"""Builds the two trees the memory benchmarks compare: a chain of N folders, each inside the one
before, and a folder holding N folders side by side; each tree has one 5 KB file at its far end.

    bench/make-chain.py FOLDER [--count N]     makes FOLDER/deep and FOLDER/flat (N: 100000)
    bench/make-chain.py --remove FOLDER        removes them again

A chain that deep is far past PATH_MAX, so both making and removing go through folder
descriptors one level at a time, never through a whole path; the removal needs neither recursion
nor a descriptor per level. FOLDER is made when missing; a "deep" or "flat" already there is left
as it is and reported.

    build/bin/memory_after_clear FOLDER/deep
    build/bin/memory_after_clear FOLDER/flat
"""

import os
import sys

FILE_BYTES = 5 * 1000
DIRECTORY = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW


def fail(message):
    print(f"make-chain: {message}", file=sys.stderr)
    sys.exit(2)


def write_file(name, dir_fd):
    fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=dir_fd)
    try:
        os.write(fd, b"x" * FILE_BYTES)
    finally:
        os.close(fd)


def make_deep(parent_fd, count):
    os.mkdir("deep", dir_fd=parent_fd)
    fd = os.open("deep", DIRECTORY, dir_fd=parent_fd)
    for _ in range(count):
        os.mkdir("d", dir_fd=fd)
        inner = os.open("d", DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
    write_file("bottom.bin", fd)
    os.close(fd)


def make_flat(parent_fd, count):
    os.mkdir("flat", dir_fd=parent_fd)
    fd = os.open("flat", DIRECTORY, dir_fd=parent_fd)
    width = len(str(count - 1))
    for index in range(count):
        os.mkdir(f"d{index:0{width}}", dir_fd=fd)
    last = os.open(f"d{count - 1:0{width}}", DIRECTORY, dir_fd=fd)
    write_file("bottom.bin", last)
    os.close(last)
    os.close(fd)


def remove_tree(parent_fd, name):
    """Empties and removes parent_fd/name one level at a time: it goes down into a folder while
    one is left and up through ".." once a folder is empty, keeping only the names walked."""
    names = [name]
    fd = os.open(name, DIRECTORY, dir_fd=parent_fd)
    while True:
        below = None
        for entry in os.listdir(fd):
            if os.stat(entry, dir_fd=fd, follow_symlinks=False).st_mode & 0o170000 == 0o040000:
                below = below or entry
            else:
                os.unlink(entry, dir_fd=fd)
        if below is not None:
            inner = os.open(below, DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
            names.append(below)
            continue
        done = names.pop()
        if not names:
            os.close(fd)
            os.rmdir(done, dir_fd=parent_fd)
            return
        up = os.open("..", DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = up
        os.rmdir(done, dir_fd=fd)


def main(argv):
    args = argv[1:]
    if not args or args[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    remove = args[0] == "--remove"
    if remove:
        args = args[1:]
    count = 100_000
    if len(args) == 3 and args[1] == "--count" and args[2].isdigit() and int(args[2]) > 0:
        count = int(args[2])
        args = args[:1]
    if len(args) != 1:
        fail("usage: make-chain.py FOLDER [--count N] | --remove FOLDER")
    folder = args[0]
    if remove:
        fd = os.open(folder, DIRECTORY)
        for name in ("deep", "flat"):
            try:
                os.stat(name, dir_fd=fd, follow_symlinks=False)
            except FileNotFoundError:
                continue
            remove_tree(fd, name)
        os.close(fd)
        return 0
    os.makedirs(folder, exist_ok=True)
    fd = os.open(folder, DIRECTORY)
    for name, make in (("deep", make_deep), ("flat", make_flat)):
        try:
            os.stat(name, dir_fd=fd, follow_symlinks=False)
            print(f"make-chain: {os.path.join(folder, name)} is there already, left as it is", file=sys.stderr)
        except FileNotFoundError:
            make(fd, count)
    os.close(fd)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
