"""What nm says of a compiled file, read the same way whichever nm the build uses.

A shared library's names come from its dynamic table with their versions
("_ZN8QProcess13startDetached...@Qt_6", "open@GLIBC_2.2.5"); GNU nm -C demangles such a
name, llvm-nm leaves it mangled. So the version is cut off and the names are demangled here,
by one demangler, whatever the nm: the checks match the same text under both.
"""
import os
import subprocess


def is_shared(path):
    return ".so" in os.path.basename(path)


def read(path, undefined_only=False):
    """[(kind letter, mangled name without its version)] of path; a shared library's from its dynamic table."""
    run = subprocess.run(
        [os.environ.get("NM") or "nm", *(["-u"] if undefined_only else []), *(["-D"] if is_shared(path) else []), path],
        capture_output=True,
        text=True,
    )
    if run.returncode != 0:
        raise SystemExit(f"nm cannot read {path}: {run.stderr.strip()}")
    out = []
    for line in run.stdout.splitlines():
        parts = line.split()
        # An archive's member headers ("name.o:") and blank lines name no symbol.
        if not parts or line.endswith(":"):
            continue
        kind = parts[-2] if len(parts) >= 2 else "U"
        out.append((kind, parts[-1].split("@")[0]))
    return out


def demangle(names):
    """The names demangled, in order (c++filt leaves a C name as it is)."""
    names = list(names)
    if not names:
        return []
    run = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True, text=True)
    lines = run.stdout.splitlines()
    if run.returncode != 0 or len(lines) != len(names):
        raise SystemExit("c++filt cannot demangle the names: " + run.stderr.strip())
    return lines
