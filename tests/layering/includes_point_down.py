#!/usr/bin/env python3
"""The layers and the program's folders point one way, as the compiler sees them.

    includes_point_down.py --root <source tree> --compile-commands <compile_commands.json>

Two readings, both from the build's own compile commands, never from how an include is
spelled:

1. The include tree. For every source file of platform/, kit/ and src/ that the build
   compiles, its own command runs as the preprocessor with -H, each header is resolved to its
   real path, and:
   - the header must lie in the source's own layer or below: platform < kit < src, and
     inside src/ in the source's own tier or below (src/tiers.json, the list the build reads);
   - every include from one header to another must obey the same rule for the includer,
     so a header that drags a higher one in is named even when reached from above;
   - a header must be found through one of the include roots the library exports, under
     its own name: an include resolved next to the includer ("../views/…",
     "scripts/../views/…") is refused outright.
   A PRIVATE include directory, a macro that builds a path, a header that includes another
   do not change what the preprocessor resolves. This reading leaves the system's headers
   and the precompiled header out (it reads the tree's own headers only, in a third of the
   time), so a condition on a system macro (Q_OS_LINUX, QT_VERSION, __has_include) may
   read otherwise than in the real compile: the second reading covers that.

2. What the compiler read. Every object of the tree has the dependency file the compiler
   wrote while building it (system headers and the precompiled header included). Each
   object must hold one tier only (a unity batch never mixes them, so a neighbour's include
   cannot stand in for a missing one); every header of the tree in its dependency file must
   lie in that tier or below, and must be one the first reading saw in one of its sources,
   else it came in under a condition the first reading did not take or through the
   precompiled header, and is refused. A precompiled header may hold no header of the tree.
   So the check needs a built tree; an object without a dependency file is a fault.

Unity batches are split back into their source files for the first reading (a batch's
dependency list cannot say which file of the batch reached a header).
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

LAYERS = ["platform", "kit", "src"]


class Tiers:
    """src/tiers.json, the list of src/'s tiers that the build compiles apart (highest first)."""

    def __init__(self, root):
        with open(os.path.join(root, "src", "tiers.json"), encoding="utf-8") as f:
            read = json.load(f)
        self.names = [t["holds"] for t in read["tiers"]]
        self.folders = [t["folder"] for t in read["tiers"]]
        self.source_suffix = read["source_suffix"]

    def of(self, folder):
        """The rank of the tier a folder of src/ lies in (the longest tier folder that holds it), or None."""
        held = [(len(f), rank) for rank, f in enumerate(self.folders)
                if (f == "" and folder == "") or (f and (folder == f or folder.startswith(f + "/")))]
        return max(held)[1] if held else None


class Place:
    """Where a file of the tree lies: its layer, its tier in src/ and its folder."""

    def __init__(self, rel, tiers):
        self.rel = rel
        self.tiers = tiers
        parts = rel.split("/")
        self.layer = LAYERS.index(parts[0])
        self.tier = 0
        self.folder = parts[0]
        if parts[0] == "src":
            inner = parts[1:-1]
            # A folder no tier holds reaches nothing and is reached by nothing (the build refuses it too).
            self.tier = tiers.of("/".join(inner))
            self.folder = "/".join(inner[:2])

    def reaches(self, other):
        if other.layer != self.layer:
            return other.layer < self.layer
        if self.layer != LAYERS.index("src"):
            return True
        if self.tier is None or other.tier is None:
            return other.rel.rsplit("/", 1)[0] == self.rel.rsplit("/", 1)[0]
        return other.tier >= self.tier

    def describe(self):
        if self.layer != LAYERS.index("src"):
            return LAYERS[self.layer] + "/"
        tier = "a folder of no tier" if self.tier is None else self.tiers.names[self.tier]
        return "src/" + (self.folder or "(root)") + " (" + tier + ")"


def unit_of(where):
    """What one compiled object may hold: a layer, or a tier of src/."""
    return LAYERS[where.layer] if where.layer != LAYERS.index("src") else ("src", where.tier)


_TIERS = {}


def tiers_of(root):
    if root not in _TIERS:
        _TIERS[root] = Tiers(root)
    return _TIERS[root]


def place(root, path):
    real = os.path.realpath(path)
    if not real.startswith(root + "/"):
        return None
    rel = real[len(root) + 1 :]
    if rel.split("/")[0] not in LAYERS:
        return None
    return Place(rel, tiers_of(root))


def in_tree(root, path):
    return os.path.realpath(path).startswith(root + "/")


def sources_of(entry, root):
    """The tree's source files an entry of the compile database compiles."""
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if re.search(r"/Unity/unity_[0-9]+_cxx\.cxx$", path):
        with open(path, encoding="utf-8") as batch:
            named = re.findall(r'^\s*#\s*include\s*"([^"]+)"', batch.read(), re.M)
        return [os.path.realpath(os.path.join(os.path.dirname(path), n)) for n in named]
    return [path] if path.endswith(tiers_of(root).source_suffix) else []


def preprocess_command(entry, source, root):
    """The entry's own command, made to preprocess one source and print its include tree.

    The system's folders are left out and a header not found is let be (-MG): the
    preprocessor then reads the tree's own headers only, which is what the rules are about,
    in a third of the time."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept = [args[0]]
    skip = 0
    i = 1
    while i < len(args):
        a = args[i]
        if skip:
            skip -= 1
        elif a in ("-o", "-MF", "-MT", "-MQ"):
            skip = 1
        elif a == "-isystem" and root and i + 1 < len(args) and not in_tree(root, os.path.join(entry["directory"], args[i + 1])):
            skip = 1
        elif a == "-Xclang" and i + 1 < len(args) and args[i + 1] in ("-include-pch", "-include", "-emit-pch"):
            # The precompiled header: system headers only, and a header the preprocessor need not see.
            skip = 3 if args[i + 1] != "-emit-pch" else 1
        elif a in ("-c", "-MD", "-MMD", "-Winvalid-pch", "-fpch-instantiate-templates") or a.startswith("-g"):
            pass
        elif os.path.realpath(os.path.join(entry["directory"], a)) == os.path.realpath(
            os.path.join(entry["directory"], entry["file"])
        ):
            pass
        else:
            kept.append(a)
        i += 1
    return kept + (["-nostdinc", "-nostdinc++"] if root else []) + ["-M", "-MG", "-MF", os.devnull, "-H", source]


def include_roots(command, directory):
    roots = []
    for i, a in enumerate(command):
        for flag in ("-I", "-isystem", "-iquote", "-idirafter"):
            if a == flag and i + 1 < len(command):
                roots.append(command[i + 1])
            elif a.startswith(flag) and len(a) > len(flag) and not a.startswith(flag + "-"):
                if flag == "-I" and a.startswith("-isystem"):
                    continue
                roots.append(a[len(flag) :])
    return [os.path.normpath(os.path.join(directory, r)) for r in roots]


def check_source(root, entry, source):
    """Every fault of one source file, as sentences."""
    command = preprocess_command(entry, source, root)
    run = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    if run.returncode != 0:
        # A check of the system's headers (#error on a library's setting) needs them: ask again with them.
        command = preprocess_command(entry, source, None)
        run = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    rel_source = os.path.relpath(source, root)
    src_place = place(root, source)
    faults = []
    seen = {rel_source}
    if run.returncode != 0:
        errors = [l for l in run.stderr.splitlines() if "error" in l]
        return [f"{rel_source}: does not preprocess: " + "; ".join(errors[:3])], seen
    roots = include_roots(command, entry["directory"])
    # The include tree: each line ". path" (one dot per level) is included by the nearest line above it one level up.
    stack = [(src_place, rel_source)]
    for line in run.stderr.splitlines():
        m = re.match(r"^(\.+) (.+)$", line)
        if not m:
            continue
        depth, printed = len(m.group(1)), os.path.join(entry["directory"], m.group(2))
        del stack[depth:]
        includer_place, includer = stack[-1]
        header = place(root, printed)
        if header is None:
            stack.append((includer_place, includer))
            continue
        seen.add(header.rel)
        through_root = any(
            printed.startswith(r + "/") and not re.search(r"(^|/)\.\.?(/|$)", printed[len(r) + 1 :]) for r in roots
        )
        if not through_root:
            faults.append(f"{includer}: relative include of {header.rel} (as {printed}): name it from an include root")
        if includer_place is not None and not includer_place.reaches(header):
            faults.append(
                    f"{includer} ({includer_place.describe()}) includes {header.rel} ({header.describe()})"
                    + ("" if includer == rel_source else f", reached from {rel_source}")
                )
        if src_place is not None and includer != rel_source and not src_place.reaches(header):
            faults.append(f"{rel_source} ({src_place.describe()}) reaches {header.rel} ({header.describe()}) through {includer}")
        stack.append((header, header.rel))
    return faults, seen


def depfile_of(entry):
    """The dependency file the compiler wrote for an entry: its -MF, else beside its object."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    named = {a: args[i + 1] for i, a in enumerate(args[:-1]) if a in ("-MF", "-o")}
    path = named.get("-MF") or (named["-o"] + ".d" if "-o" in named else None)
    return os.path.join(entry["directory"], path) if path else None


def precompiled_of(entry):
    """The precompiled header an entry's command uses, if any."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    for i in range(len(args) - 2):
        if args[i] == "-Xclang" and args[i + 1] == "-include-pch" and i + 3 < len(args):
            return os.path.join(entry["directory"], args[i + 3])
        if args[i] == "-include" and args[i + 1].endswith((".gch", ".pch")):
            return os.path.join(entry["directory"], args[i + 1])
        if args[i] == "-include" and os.path.exists(os.path.join(entry["directory"], args[i + 1] + ".gch")):
            return os.path.join(entry["directory"], args[i + 1] + ".gch")
    return None


def read_depfile(path, directory, resolved):
    """The files a dependency file names, as real paths."""
    with open(path, encoding="utf-8") as f:
        text = f.read().replace("\\\n", " ")
    names = re.split(r"(?<!\\)\s+", text)
    out = []
    for name in names[1:] if names and names[0].endswith(":") else names:
        if not name or name.endswith(":"):
            continue
        name = name.replace("\\ ", " ")
        full = os.path.join(directory, name)
        if full not in resolved:
            resolved[full] = os.path.realpath(full)
        out.append(resolved[full])
    return out


def check_object(root, entry, sources, seen, resolved):
    """Every fault of one compiled object, from the dependency file the compiler wrote."""
    places = [place(root, s) for s in sources]
    units = sorted({repr(unit_of(p)) for p in places})
    names = [p.rel for p in places]
    label = names[0] if len(names) == 1 else f"the unity batch of {names[0]} and {len(names) - 1} more"
    if len(units) > 1:
        mixed = ", ".join(sorted({p.describe() for p in places}))
        return [f"{label}: one object mixes tiers ({mixed}): a neighbour's include can stand in for a missing one"]
    depfile = depfile_of(entry)
    if not depfile or not os.path.exists(depfile):
        return [f"{label}: no dependency file ({depfile}): build the tree before checking it"]
    faults = []
    holder = places[0]
    for real in read_depfile(depfile, entry["directory"], resolved):
        header = place(root, real) if real.startswith(root + "/") else None
        if header is None or header.rel in names:
            continue
        if not holder.reaches(header):
            faults.append(f"{label} ({holder.describe()}) reads {header.rel} ({header.describe()})")
        elif header.rel not in seen:
            faults.append(
                f"{label} reads {header.rel} where the include tree shows none: an include under a system"
                " macro or __has_include, or the precompiled header, brought it in: include it plainly"
            )
    return faults


def check_precompiled(root, pch, directory, resolved):
    depfile = pch + ".d"
    if not os.path.exists(depfile):
        return [f"{os.path.relpath(pch, directory)}: no dependency file: build the tree before checking it"]
    held = sorted({place(root, r).rel for r in read_depfile(depfile, directory, resolved)
                   if r.startswith(root + "/") and place(root, r) is not None})
    return [f"the precompiled header {pch} holds {h}: a header of the tree is included where it is used" for h in held]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="the source tree (holds platform/, kit/, src/)")
    parser.add_argument("--compile-commands", required=True)
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS", "2")))
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    with open(args.compile_commands, encoding="utf-8") as f:
        database = json.load(f)
    work = {}
    objects = []
    for entry in database:
        mine = [source for source in sources_of(entry, root) if place(root, source) is not None]
        if mine:
            objects.append((entry, mine))
        for source in mine:
            work.setdefault(source, entry)
    if not work:
        print(f"No source of platform/, kit/ or src/ in {args.compile_commands}: nothing was checked")
        return 2
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = dict(zip(sorted(work), pool.map(lambda item: check_source(root, item[1], item[0]), sorted(work.items()))))
    faults = {fault for found, _ in results.values() for fault in found}
    resolved = {}
    precompiled = {}
    for entry, mine in objects:
        seen = set().union(*(results[source][1] for source in mine))
        faults.update(check_object(root, entry, mine, seen, resolved))
        pch = precompiled_of(entry)
        if pch:
            precompiled.setdefault(os.path.realpath(pch), entry["directory"])
    for pch, directory in sorted(precompiled.items()):
        faults.update(check_precompiled(root, pch, directory, resolved))
    faults = sorted(faults)
    if faults:
        print(f"Includes that point the wrong way ({len(faults)}):")
        for fault in faults:
            print("  " + fault)
        return 1
    print(
        f"{len(work)} source files in {len(objects)} objects and {len(precompiled)} precompiled headers checked:"
        " every header they reach lies in their layer and folder or below"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
