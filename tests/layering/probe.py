#!/usr/bin/env python3
"""Compiles one layer probe with its own command from the build's compile database.

    probe.py <compile_commands.json> <probe target>

The probe target (an object library of tests/CMakeLists.txt, outside the default build)
carries exactly the include roots and flags of the library it links; its command is taken
from the compile database and run to check syntax only, so a probe costs one compile and not
a walk of the whole build. The compiler's output and exit status are the probe's.
"""
import json
import shlex
import subprocess
import sys


def probe_command(database, target):
    """The compile command of target's probe.cpp in the database, without its -o and -c, and
    the folder it runs in. Exits when the database holds not exactly one."""
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)
    marker = f"CMakeFiles/{target}.dir/"
    found = [e for e in entries if e["file"].endswith("/layering/probe.cpp")
             and marker in (e.get("output") or e.get("command") or " ".join(e.get("arguments", [])))]
    if len(found) != 1:
        raise SystemExit(f"probe {target}: {len(found)} entries in {database}, one expected")
    entry = found[0]
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif a != "-c":
            kept.append(a)
    return kept, entry["directory"]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    kept, directory = probe_command(*argv)
    run = subprocess.run(kept + ["-fsyntax-only"], cwd=directory, capture_output=True, text=True)
    sys.stdout.write(run.stdout + run.stderr)
    return run.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
