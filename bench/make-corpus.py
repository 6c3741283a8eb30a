#!/usr/bin/env python3
"""Builds the corpus the benchmarks time the scanner and the duplicate finder on.

    bench/make-corpus.py [FOLDER]
    bench/make-corpus.py --help

FOLDER defaults to $BENCH_DATA, else bench-data in the temporary folder ($TMPDIR, else /tmp).
A folder whose name starts with "-" is given as ./-name.
Settings come from the environment:

    SCALE     full (the default, factor 1.0), small (0.05), tiny (0.01) or a factor in (0, 1.5].
              At full scale wide/ holds about 300,000 files in 30,000 folders and dups/ about
              20,000 files and 2 GB; about 4.4 GB are allocated in all.
    SEED      default 20240601. The same SEED and SCALE give the same trees: names, sizes,
              bytes, modification times, modes and links (inode numbers and listing order are
              up to the file system).
    LONGPATH  1 adds a folder chain whose path exceeds PATH_MAX (off by default: some peer
              tools fail on it, which would skew their timings).
    VERIFY    0 skips the SHA-256 check of the duplicate groups (on by default).

What FOLDER holds afterwards:

    wide/              the scanner's tree: many small files, hard and symbolic links, odd names,
                       big and sparse files, and a folder of edge cases (corpus/wide.py)
    dups/              the duplicate finder's tree, with groups known by construction
                       (corpus/dups.py)
    wide.manifest      totals of wide/ as `du` counts them, and of its regular files alone
    dups.manifest      the expected duplicate groups in figures
    dups.expected.tsv  one line per path in an expected group
    .bench-corpus      the mark of a corpus folder: nothing else is ever removed or replaced

The trees are the ones the project's earlier benchmark figures were taken on; keep the order in
which the random generators are drawn from exactly as it is, or every later figure stops being
comparable with those before it.

wide/ holds a few files and folders that only root can read (mode 000, a folder 0311, another
0644). A benchmark run as root reads them; run a tool as another user (for example
`setpriv --reuid=65534 --regid=65534 --clear-groups TOOL`) to see it refused. The manifests are
taken before those modes are set, so they describe the whole tree whoever made it.
"""

import os
import shutil
import stat
import sys

# The modules beside this script are its own; no byte code is left in the source tree.
sys.dont_write_bytecode = True

from corpus import dups, wide  # noqa: E402
from corpus.content import Pool, escaped, log  # noqa: E402

SCALES = {"full": 1.0, "small": 0.05, "tiny": 0.01}


def fail(message, status):
    print(f"make-corpus: {message}", file=sys.stderr)
    sys.exit(status)


def folder_argument(argv):
    """The one FOLDER given, or "". Asking for help prints the usage and ends the run; anything
    else that looks like an option, or a second folder, is refused before anything is written."""
    arguments = argv[1:]
    if any(argument in ("-h", "--help") for argument in arguments):
        print(__doc__.strip())
        sys.exit(0)
    for argument in arguments:
        if argument.startswith("-"):
            print(f"make-corpus: unknown option {argument}\n\n{__doc__.strip()}", file=sys.stderr)
            sys.exit(2)
    if len(arguments) > 1:
        print(f"make-corpus: one FOLDER at most, not {len(arguments)}\n\n{__doc__.strip()}", file=sys.stderr)
        sys.exit(2)
    return arguments[0] if arguments else ""


class Settings:
    def __init__(self, argv, environ):
        temporary = environ.get("TMPDIR") or "/tmp"
        given = folder_argument(argv)
        self.folder = given or environ.get("BENCH_DATA") or os.path.join(temporary, "bench-data")
        self.scale_name = environ.get("SCALE", "full")
        try:
            self.factor = SCALES.get(self.scale_name) or float(self.scale_name)
        except ValueError:
            self.factor = 0.0
        if not 0 < self.factor <= 1.5:
            fail("SCALE must be full, small, tiny or a number in (0, 1.5]", 2)
        try:
            self.seed = int(environ.get("SEED", "20240601"))
        except ValueError:
            fail("SEED must be a whole number", 2)
        self.long_path = environ.get("LONGPATH", "0") == "1"
        self.verify = environ.get("VERIFY", "1") != "0"

    def scaled(self, full_count, least=1):
        """The count at this scale; never below least."""
        return max(least, round(full_count * self.factor))


def remove_tree(path):
    # Folders the corpus closed (mode 000 and the like) are opened first, so that a user other
    # than root can replace a corpus too. Links are never followed.
    for folder, folders, _ in os.walk(path):
        for name in folders:
            child = os.path.join(folder, name)
            if stat.S_ISDIR(os.lstat(child).st_mode):
                os.chmod(child, 0o700)
    shutil.rmtree(path)


def prepare(settings):
    """Makes the folder ready for a new corpus: removes an earlier one, never anything else."""
    folder = os.path.abspath(settings.folder)
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        fail(f"cannot make the folder {folder}: {error.strerror}", 2)
    marker = os.path.join(folder, ".bench-corpus")
    if os.listdir(folder) and not os.path.exists(marker):
        fail(f"{folder} is not empty and has no .bench-corpus marker; refusing to touch it", 2)
    for name in ("wide", "dups", "wide.manifest", "dups.manifest", "dups.expected.tsv"):
        path = os.path.join(folder, name)
        if os.path.isdir(path) and not os.path.islink(path):
            remove_tree(path)
        elif os.path.lexists(path):
            os.remove(path)
    open(marker, "a").close()
    # About 4.4 GB allocated at full scale (the pool and the sparse files aside), and 1 GB to spare.
    needed = int(4.6e9 * settings.factor + 0.3e9)
    space = os.statvfs(folder)
    available = space.f_bavail * space.f_frsize
    print(f"make-corpus: out={folder} scale={settings.scale_name} (factor {settings.factor}) seed={settings.seed} "
          f"need~{needed // 1000000} MB avail={available // 1000000} MB", flush=True)
    if available < needed + 1_000_000_000:
        fail("not enough free space (want need + 1 GB)", 3)
    return os.fsencode(folder)


def main():
    if sys.version_info < (3, 9):
        fail("needs python3 >= 3.9", 2)
    settings = Settings(sys.argv, os.environ)
    folder = prepare(settings)
    os.umask(0o022)
    pool = Pool(settings.seed)

    wide_root = folder + b"/wide"
    modes = wide.WideTree(wide_root, settings, pool).build()
    counts = wide.write_manifest(wide_root, folder + b"/wide.manifest", settings)
    for path, mode in modes:
        os.chmod(path, mode)
    with open(folder + b"/wide.manifest", "a") as out:
        out.write("# applied after the totals: modes that stop a non-root reader\n")
        for path, mode in modes:
            out.write(f"mode {mode:04o} {escaped(os.path.relpath(path, wide_root))}\n")
    log(f"wide: manifest: {counts['dirs']} dirs, {counts['files']} files, {counts['symlinks']} symlinks, "
        f"du_alloc {counts['du_alloc'] / 1e9:.2f} GB, apparent {counts['du_apparent'] / 1e9:.2f} GB")

    dups_root = folder + b"/dups"
    placed = dups.DupsTree(dups_root, settings, pool).build()
    groups = dups.expected_groups(placed)
    lines = dups.write_manifests(folder, placed, groups, settings)
    log("dups: " + ", ".join(line for line in lines if line.startswith(("A_", "B_groups "))))
    if settings.verify:
        equal, found, wanted = dups.verify(dups_root, groups)
        log(f"dups: verify by SHA-256: found {found} groups, expected {wanted}: {'OK' if equal else 'MISMATCH'}")
        if not equal:
            sys.exit(1)
    log("done")


if __name__ == "__main__":
    main()
