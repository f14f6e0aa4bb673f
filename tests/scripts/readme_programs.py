#!/usr/bin/env python3
"""Every program and library the README names is built by scripts/run.

    readme_programs.py SOURCE_DIR BUILD_DIR NINJA

The programs are the files the build links (executables and shared libraries outside
the tests) whose name the README gives, as a word or at the end of a path. The
targets scripts/run builds are read from its `--target` line; ninja lists the
commands their build runs, and each named program must be the output of one of them.
"""
import os
import re
import subprocess
import sys


def ninja(ninja_exe, build, *args):
    return subprocess.run([ninja_exe, "-C", build, *args], check=True, capture_output=True,
                          text=True).stdout


def linked_outputs(ninja_exe, build):
    """Paths (relative to the build) of every executable and shared library outside tests/."""
    out = []
    for line in ninja(ninja_exe, build, "-t", "targets", "all").splitlines():
        path, _, rule = line.rpartition(": ")
        if re.match(r"C(XX)?_(EXECUTABLE|SHARED_LIBRARY)_LINKER", rule) and not path.startswith("tests/"):
            out.append(path)
    return out


def run_targets(source):
    text = open(os.path.join(source, "scripts", "run"), encoding="utf-8").read()
    m = re.search(r"^cmake --build .*--target ([^\n#]+)", text, re.M)
    if not m:
        sys.exit("scripts/run has no cmake --build ... --target line")
    return m.group(1).split()


def main():
    source, build, ninja_exe = sys.argv[1:4]
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    words = {os.path.basename(w) for w in re.findall(r"[A-Za-z0-9_.\-/]+", readme)}
    outputs = linked_outputs(ninja_exe, build)
    named = {}
    for path in outputs:
        base = os.path.basename(path)
        stem = re.sub(r"^lib|\.so$", "", base)
        if base in words or stem in words:
            named[base] = path
    # The README names at least the main program and the report program: a parse that
    # finds nothing must not pass.
    for must in ("Kalmora", "xovreport"):
        if must not in named:
            sys.exit(f"the README's programs were not found (no {must}); outputs: {outputs}")

    targets = run_targets(source)
    built = set(re.findall(r" -o (\S+)", ninja(ninja_exe, build, "-t", "commands", *targets)))
    missing = sorted(path for path in named.values() if path not in built)
    print("named in the README:", ", ".join(sorted(named)))
    print("scripts/run builds:", " ".join(targets))
    if missing:
        sys.exit("named in the README but not built by scripts/run: " + ", ".join(missing))


if __name__ == "__main__":
    main()
