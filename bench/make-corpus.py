#!/usr/bin/env python3
"""Builds the corpus the benchmarks time the scanner and the duplicate finder on.

    bench/make-corpus.py [FOLDER]
    bench/make-corpus.py --where
    bench/make-corpus.py --help

FOLDER defaults to $BENCH_DATA, else bench-data-UID-SCALE in the temporary folder ($TMPDIR, else
/tmp), for example /tmp/bench-data-1000-small: each account and scale has a corpus of its own.
A folder whose name starts with "-" is given as ./-name. --where prints the folder the
benchmarks take (the same choice, FOLDER aside) and writes nothing; it ends with status 2 and
says why, asking for BENCH_DATA, where that folder cannot serve: the default folder is not a
folder of this account's own, or the folder holds a corpus made at another scale than SCALE
asks for (the benchmarks never run on it then; a run of this generator replaces it).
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
    chain/             bench_window_depth's trees (bench/make-chain.py), when it ran; kept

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
    if arguments == ["--where"]:
        return ""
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
        given = folder_argument(argv)
        self.scale_name = environ.get("SCALE") or "full"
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
        # A folder in the shared temporary folder under a name of its own per account and scale:
        # one account's corpus is never another's, and a small run never finds a full corpus.
        self.chosen = bool(given or environ.get("BENCH_DATA"))
        temporary = environ.get("TMPDIR") or "/tmp"
        self.folder = given or environ.get("BENCH_DATA") or os.path.join(
            temporary, f"bench-data-{os.geteuid()}-{self.scale_name}")

    def scaled(self, full_count, least=1):
        """The count at this scale; never below least."""
        return max(least, round(full_count * self.factor))


def corpus_scale(folder):
    """The factor the corpus in folder was made at, from its manifests; None without a corpus."""
    if not os.path.exists(os.path.join(folder, ".bench-corpus")):
        return None
    for name in ("wide.manifest", "dups.manifest"):
        try:
            with open(os.path.join(folder, name)) as manifest:
                for line in manifest:
                    if line.startswith("scale "):
                        return float(line.split()[1])
        except (OSError, ValueError, IndexError):
            continue
    return None


def refusal(settings):
    """Why the folder cannot serve this account at this scale, or None."""
    folder = os.path.abspath(settings.folder)
    ask = "; set BENCH_DATA to a folder of your own" if not settings.chosen else ""
    try:
        status = os.stat(folder) if settings.chosen else os.lstat(folder)
    except FileNotFoundError:
        return None
    except OSError as error:
        return f"cannot look at {folder}: {error.strerror}{ask or '; set BENCH_DATA to another folder'}"
    if not stat.S_ISDIR(status.st_mode):
        return f"{folder} is not a folder{ask or '; set BENCH_DATA to another folder'}"
    # The default name is this account's: under another owner it is not a corpus this account
    # made, and what it holds cannot be trusted or replaced.
    if not settings.chosen and status.st_uid != os.geteuid():
        return f"{folder} belongs to another account (user id {status.st_uid}){ask}"
    made_at = corpus_scale(folder)
    if made_at is not None and abs(made_at - settings.factor) > 1e-9:
        return (f"{folder} holds a corpus made at scale {made_at:g}, not the {settings.factor:g} SCALE={settings.scale_name} "
                f"asks for; set BENCH_DATA to another folder, or run bench/make-corpus.py {folder} with that SCALE "
                f"to replace it")
    return None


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
    ask = "set BENCH_DATA to another folder" if settings.chosen else "set BENCH_DATA to a folder of your own"
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        fail(f"cannot make the folder {folder}: {error.strerror}; {ask}", 2)
    if not os.access(folder, os.W_OK | os.X_OK):
        fail(f"cannot write into {folder} (another account's?); {ask}", 2)
    marker = os.path.join(folder, ".bench-corpus")
    # The depth benchmark's trees may come first into a folder of its own choosing.
    if set(os.listdir(folder)) - {"chain"} and not os.path.exists(marker):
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
    if sys.argv[1:] == ["--where"]:
        reason = refusal(settings)
        if reason:
            fail(reason, 2)
        print(os.path.abspath(settings.folder))
        return
    # A folder named by the caller holding a corpus of another scale is replaced, as asked; the
    # default folder must be this account's.
    reason = None if settings.chosen else refusal(settings)
    if reason:
        fail(reason, 2)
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
