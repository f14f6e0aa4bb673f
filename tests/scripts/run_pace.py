#!/usr/bin/env python3
"""scripts/run takes KALMORA_TIME_SCALE by the simulator's rule, or refuses it by name.

    run_pace.py SOURCE_DIR XOVSIM

The script runs as it is, in a tree of its own: its build steps (install-deps and
cmake) only note that they ran, the build folder holds the real simulator and, as the
main program, a stand-in that notes the pace it was given and ends. A value that is no
pace stops the script before anything is installed, built, made or started, with a
message naming the variable as the user set it; a pace starts the simulator at that
pace and the program. The script judges a value before the build, by a rule of its
own: for every value it judges as the simulator's --check-pace does.
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile


def executable(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def tree(work, source, xovsim):
    """A tree whose scripts/run is the real one; returns (root, build, home)."""
    root = os.path.join(work, "src")
    os.makedirs(os.path.join(root, "scripts"))
    shutil.copy(os.path.join(source, "scripts", "run"), os.path.join(root, "scripts", "run"))
    # The build steps note that they ran; the build is laid out below.
    executable(os.path.join(root, "scripts", "install-deps"), f"#!/bin/sh\necho install-deps >> {work}/built\n")
    executable(os.path.join(work, "path", "cmake"), f"#!/bin/sh\necho cmake >> {work}/built\n")
    build = os.path.join(work, "build")
    os.makedirs(os.path.join(build, "bin"))
    os.symlink(xovsim, os.path.join(build, "bin", "xovsim"))
    kalmora = os.path.join(build, "Kalmora")
    # The program notes the pace it reads and the command lines of the simulators the
    # script started (its parent's other children), then ends.
    executable(os.path.join(kalmora, "Kalmora"), f"""#!{sys.executable}
import os
lines = ["pace=" + repr(os.environ.get("KALMORA_TIME_SCALE", "unset"))]
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        stat = open(f"/proc/{{pid}}/stat").read()
        argv = open(f"/proc/{{pid}}/cmdline", "rb").read().decode().split("\\0")
    except OSError:
        continue
    if int(stat.rsplit(")", 1)[1].split()[1]) == os.getppid() and os.path.basename(argv[0]) == "xovsim":
        lines.append(" ".join(argv))
open(os.path.join(os.environ["KALMORA_HOME"], "started"), "w").write("\\n".join(lines) + "\\n")
""")
    executable(os.path.join(kalmora, "Bin", "xovreport"), "#!/bin/sh\nexit 0\n")
    os.makedirs(os.path.join(kalmora, "SystemSet"))
    open(os.path.join(kalmora, "SystemSet", "帮助文档.md"), "w", encoding="utf-8").write("# 操作帮助\n")
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "DataBase"))
    os.makedirs(os.path.join(home, "SystemSet"))
    open(os.path.join(home, "DataBase", "SystemInfo.mdb"), "wb").close()
    # The simulator presets its controller from these; empty, it keeps its own values.
    for name in ("setup.ini", "ControlParam.ini"):
        open(os.path.join(home, "SystemSet", name), "w").close()
    return root, build, home


def run(root, build, home, work, value):
    env = {k: v for k, v in os.environ.items() if k != "KALMORA_TIME_SCALE"}
    env.update(PATH=os.path.join(work, "path") + os.pathsep + env["PATH"], BUILD_DIR=build, RUN_HOME=home,
               DISPLAY=":0", XOVSIM_SPECIMEN="steel")
    if value is not None:
        env["KALMORA_TIME_SCALE"] = value
    return subprocess.run([os.path.join(root, "scripts", "run")], env=env, capture_output=True, text=True,
                          timeout=60)


def simulator_pace(xovsim, value):
    """The pace `xovsim --check-pace` takes from the value, or None when it refuses it."""
    env = {k: v for k, v in os.environ.items() if k != "KALMORA_TIME_SCALE"}
    if value is not None:
        env["KALMORA_TIME_SCALE"] = value
    r = subprocess.run([xovsim, "--check-pace"], env=env, capture_output=True, text=True, timeout=30)
    return r.stdout.strip() if r.returncode == 0 else None


def main():
    source, xovsim = sys.argv[1], os.path.abspath(sys.argv[2])
    # (the value, the pace the simulator runs at, or None when refused)
    cases = [
        ("500", None), ("0.05", None), ("fast", None), ("1e1x", None), ("0x10", None),
        ("20", "20"), (" 10 ", "10"), ("0.1", "0.1"), (None, "1"),
    ]
    # Values the script and the simulator must judge alike: the bounds and just past
    # them, the forms of a number the programs read, and what is no number.
    cases += [(v, simulator_pace(xovsim, v)) for v in (
        "100", "1e2", "100.0000000001", "0.0999999", ".5", "5.", "+5", "-5", "1e-1",
        "\t7\n", "", "  ", "1e400", "1e-400", "nan", "inf", "1,5", "5 5", "e1", ".", "1e", "٥")]
    failed = 0
    for value, pace in cases:
        failures = []
        with tempfile.TemporaryDirectory() as work:
            root, build, home = tree(work, source, xovsim)
            r = run(root, build, home, work, value)
            started = os.path.join(home, "started")
            said = f"{value!r}: exit {r.returncode}\n{r.stderr}"
            if pace is None:
                if r.returncode == 0:
                    failures.append(f"taken: {said}")
                if f"KALMORA_TIME_SCALE={value} is no pace" not in r.stderr:
                    failures.append(f"the refusal does not name the variable: {said}")
                if "a number from 0.1 to 100" not in r.stderr:
                    failures.append(f"the refusal does not say what a pace is: {said}")
                if "--time-scale" in r.stderr:
                    failures.append(f"the refusal names the simulator's option: {said}")
                if os.path.exists(started) or "xovsim answers" in r.stderr or os.path.exists(
                        os.path.join(home, "SystemSet", "帮助文档.md")):
                    failures.append(f"something was made or started: {said}")
                if os.path.exists(os.path.join(work, "built")):
                    built = open(os.path.join(work, "built")).read().split()
                    failures.append(f"refused only after {' and '.join(built)}: {said}")
            elif r.returncode != 0 or not os.path.exists(started):
                failures.append(f"the program did not start: {said}\n{r.stdout}")
            else:
                lines = open(started, encoding="utf-8").read().splitlines()
                want = "pace=" + repr("unset" if value is None else value)
                if lines[:1] != [want]:
                    failures.append(f"{value!r}: the program was given {lines[:1]}, not {want}")
                sims = [line.split() for line in lines[1:]]
                if len(sims) != 1 or "--time-scale" not in sims[0] or \
                        float(sims[0][sims[0].index("--time-scale") + 1]) != float(pace):
                    failures.append(f"{value!r}: the simulator is not at pace {pace}: {lines[1:]}")
        for f in failures:
            print(f)
        failed += bool(failures)
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
