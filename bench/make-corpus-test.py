#!/usr/bin/env python3
"""Checks that make-corpus.py answers its usage and refuses what it does not know, writing nothing,
and that the folder it gives the benchmarks is one this account can use at the scale asked for.

Run by ctest. Should the generator ever take one of these arguments for a folder again, or make a
corpus where it should refuse, it makes one at the smallest scale only, in a temporary folder that
is removed afterwards."""

import os
import shutil
import subprocess
import sys
import tempfile

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-corpus.py")

# (arguments, exit status wanted, the stream the usage goes to)
CASES = [
    (["--help"], 0, "stdout"),
    (["-h"], 0, "stdout"),
    (["some-folder", "--help"], 0, "stdout"),
    (["--scale=small"], 2, "stderr"),
    (["-"], 2, "stderr"),
    (["-x", "some-folder"], 2, "stderr"),
    (["one-folder", "another-folder"], 2, "stderr"),
]


OTHER = 65534  # another account: nobody
ME = os.geteuid()


def corpus(folder, scale, owner=None):
    """A corpus folder as the generator leaves it, as far as the choice of a folder looks."""
    os.makedirs(folder)
    open(os.path.join(folder, ".bench-corpus"), "w").close()
    with open(os.path.join(folder, "wide.manifest"), "w") as out:
        out.write(f"seed 20240601\nscale {scale}\n")
    if owner is not None:
        for path in (folder, os.path.join(folder, ".bench-corpus"), os.path.join(folder, "wide.manifest")):
            os.chown(path, owner, owner)


# (what is there beforehand, given work; environment; arguments; run as another account; exit
# status wanted; what the standard output holds, or what the error says, given work). Only a
# generation may write. The cases with another account's files or process need root.
FOLDER_CASES = [
    ("each scale its own folder", lambda w: corpus(f"{w}/bench-data-{ME}-full", 1.0), {"SCALE": "small"}, ["--where"],
     False, 0, lambda w: f"{w}/bench-data-{ME}-small\n"),
    ("full when SCALE is unset", lambda w: None, {}, ["--where"], False, 0, lambda w: f"{w}/bench-data-{ME}-full\n"),
    ("another account beside a corpus of root's", lambda w: corpus(f"{w}/bench-data-0-full", 1.0), {}, ["--where"],
     True, 0, lambda w: f"{w}/bench-data-{OTHER}-full\n"),
    ("the default name taken by another account", lambda w: corpus(f"{w}/bench-data-{ME}-small", 0.05, OTHER),
     {"SCALE": "small"}, ["--where"], False, 2, lambda w: "belongs to another account"),
    ("nor made there by the generator", lambda w: os.mkdir(f"{w}/bench-data-{ME}-tiny") or os.chown(
        f"{w}/bench-data-{ME}-tiny", OTHER, OTHER), {"SCALE": "tiny"}, [], False, 2,
     lambda w: "belongs to another account"),
    ("the depth benchmark's chain made first", lambda w: os.makedirs(f"{w}/bench-data-{ME}-tiny/chain/deep"),
     {"SCALE": "tiny"}, [], False, 0, lambda w: "done"),
    ("a full corpus in BENCH_DATA for a small run", lambda w: corpus(f"{w}/data", 1.0),
     {"SCALE": "small", "BENCH_DATA": "{w}/data"}, ["--where"], False, 2, lambda w: "set BENCH_DATA"),
    ("a small corpus in BENCH_DATA for a small run", lambda w: corpus(f"{w}/data", 0.05),
     {"SCALE": "small", "BENCH_DATA": "{w}/data"}, ["--where"], False, 0, lambda w: f"{w}/data\n"),
]


def folder_failures():
    failures = []
    # The other account's interpreter: the one of the system, not one kept in root's home.
    system_python = shutil.which("python3", path="/usr/bin:/bin")
    for name, before, settings, arguments, as_other, wanted, says in FOLDER_CASES:
        if "account" in name and (ME != 0 or not system_python):
            print(f"skipped (needs root and /usr/bin/python3): {name}")
            continue
        with tempfile.TemporaryDirectory(prefix="qnt-make-corpus-") as work:
            os.chmod(work, 0o1777)
            before(work)
            listed = sorted(os.listdir(work))
            environ = {key: value for key, value in os.environ.items() if key not in ("BENCH_DATA", "SCALE")}
            environ.update({key: value.format(w=work) for key, value in settings.items()})
            environ.update(TMPDIR=work, VERIFY="0")
            command = [sys.executable, GENERATOR, *arguments]
            if as_other:
                command = ["setpriv", f"--reuid={OTHER}", f"--regid={OTHER}", "--clear-groups", system_python,
                           GENERATOR, *arguments]
            run = subprocess.run(command, cwd=work, env=environ, capture_output=True, text=True, timeout=600)
            problems = []
            if run.returncode != wanted:
                problems.append(f"exit status {run.returncode}, wanted {wanted}")
            if wanted == 0 and says(work) not in run.stdout:
                problems.append(f"printed {run.stdout[-300:]!r}, wanted {says(work)!r}")
            if wanted != 0 and (says(work) not in run.stderr or run.stdout):
                problems.append(f"said {run.stderr!r}, wanted {says(work)!r} on the error output alone")
            if (wanted != 0 or "--where" in arguments) and sorted(os.listdir(work)) != listed:
                problems.append(f"wrote {sorted(set(os.listdir(work)) - set(listed))}")
            if problems:
                failures.append(f"{name}: {'; '.join(problems)}")
    return failures


def main():
    failures = []
    for arguments, wanted, stream in CASES:
        with tempfile.TemporaryDirectory(prefix="qnt-make-corpus-") as work:
            data = os.path.join(work, "data")
            environ = dict(os.environ, BENCH_DATA=data, TMPDIR=work, SCALE="tiny", VERIFY="0")
            run = subprocess.run([sys.executable, GENERATOR, *arguments], cwd=work, env=environ,
                                 capture_output=True, text=True, timeout=600)
            output = run.stdout if stream == "stdout" else run.stderr
            problems = []
            if run.returncode != wanted:
                problems.append(f"exit status {run.returncode}, wanted {wanted}")
            if "bench/make-corpus.py [FOLDER]" not in output:
                problems.append(f"no usage on {stream}")
            if os.listdir(work):
                problems.append(f"wrote {sorted(os.listdir(work))}")
            if problems:
                failures.append(f"{' '.join(arguments)}: {'; '.join(problems)}")
    for failure in failures:
        print(f"FAIL {failure}")
    print(f"{len(CASES) - len(failures)} of {len(CASES)} argument cases as wanted")
    chosen = folder_failures()
    for failure in chosen:
        print(f"FAIL {failure}")
    print(f"{len(FOLDER_CASES) - len(chosen)} of {len(FOLDER_CASES)} folder cases as wanted")
    return 1 if failures or chosen else 0


if __name__ == "__main__":
    sys.exit(main())
