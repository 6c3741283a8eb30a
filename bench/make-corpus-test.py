#!/usr/bin/env python3
"""Checks that make-corpus.py answers its usage and refuses what it does not know, writing nothing.

Run by ctest. Should the generator ever take one of these arguments for a folder again, it makes
a corpus at the smallest scale only, in a temporary folder that is removed afterwards."""

import os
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
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
