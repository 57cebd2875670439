#!/usr/bin/env python3
"""The layer checks fail on each violation planted in a small tree, and pass on the tree
without it.

    plants.py <c++ compiler> <cmake> <cmake/Sources.cmake>

Each plant is one file added to (or replacing one of) a clean tree laid out like the
program's, with the include roots each library has and the program's own list of tiers
(src/tiers.json); the checks run over that tree's compile database (with the dependency
files its commands write), its compiled objects, or the configure's reading of its files.
These are violations that earlier checks let through: relative includes, a header that
drags a view in, a PRIVATE include root, an include under a system macro or
__has_include, a header of the tree in the precompiled header, a unity batch whose
neighbour brings in a missing include, a function declared low and defined high, a file of
a suffix the build does not take or in a folder of no tier. (The system-access check has
plants of its own, built as the build builds: system_plants.py.)
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))

# The clean tree: one header and source per folder the rules name.
CLEAN = {
    "platform/Io.h": "#pragma once\nint platformIo();\n",
    "platform/Io.cpp": '#include "platform/Io.h"\nint platformIo() { return 1; }\n',
    "kit/core/Control.h": '#pragma once\n#include "platform/Io.h"\nstruct Control {};\n',
    "kit/core/Control.cpp": '#include "kit/core/Control.h"\n',
    "src/scripts/interfaces/IItem.h": "#pragma once\nstruct IItem {};\n",
    "src/scripts/interfaces/IItem.cpp": '#include "scripts/interfaces/IItem.h"\n',
    "src/scripts/vos/Item.h": '#pragma once\n#include "scripts/interfaces/IItem.h"\nstruct Item : IItem {};\n',
    "src/scripts/vos/Item.cpp": '#include "scripts/vos/Item.h"\n',
    "src/scripts/data/DataManager.h": '#pragma once\n#include "scripts/vos/Item.h"\n#include "kit/core/Control.h"\n',
    "src/scripts/data/DataManager.cpp": '#include "scripts/data/DataManager.h"\n',
    "src/scripts/utils/AppUtils.cpp": '#include "scripts/data/DataManager.h"\n',
    "src/themes/AppTheme.h": '#pragma once\n#include "kit/core/Control.h"\n',
    "src/themes/AppTheme.cpp": '#include "themes/AppTheme.h"\n',
    "src/ui/TitleWindow.h": '#pragma once\n#include "themes/AppTheme.h"\n',
    "src/ui/TitleWindow.cpp": '#include "ui/TitleWindow.h"\n#include "scripts/data/DataManager.h"\n',
    "src/views/listing/ListingMain.h": '#pragma once\n#include "ui/TitleWindow.h"\nstruct ListingMain { int rows; };\n',
    "src/views/listing/ListingMain.cpp": '#include "views/listing/ListingMain.h"\n#include "scripts/vos/Item.h"\n',
    "src/Tesmora.h": '#pragma once\n#include "views/listing/ListingMain.h"\n',
    "src/Tesmora.cpp": '#include "Tesmora.h"\n',
}

# name: (files planted, what the check must say, extra include roots of platform/ and kit/)
INCLUDE_PLANTS = {
    "relative include of a view": ({"src/scripts/utils/AppUtils.cpp": '#include "../../views/listing/ListingMain.h"\n'}, "src/scripts/utils/AppUtils.cpp", []),
    "a view through scripts/..": ({"src/scripts/utils/AppUtils.cpp": '#include "scripts/../views/listing/ListingMain.h"\n'}, "src/scripts/utils/AppUtils.cpp", []),
    "the store from the records": ({"src/scripts/vos/Item.cpp": '#include "../data/DataManager.h"\n'}, "src/scripts/vos/Item.cpp", []),
    "the store from the records, by root": ({"src/scripts/vos/Item.cpp": '#include "scripts/data/DataManager.h"\n'}, "src/scripts/vos/Item.cpp", []),
    "a header that includes a view": ({"src/scripts/utils/AppUtils.cpp": '#include "Tesmora.h"\n'}, "src/scripts/utils/AppUtils.cpp", []),
    "a view built by a macro": ({"src/scripts/utils/AppUtils.cpp": '#define VIEW(name) #name\n#include VIEW(views/listing/ListingMain.h)\n'}, "src/scripts/utils/AppUtils.cpp", []),
    "a store header that includes a view": ({"src/scripts/data/DataManager.h": '#pragma once\n#include "scripts/vos/Item.h"\n#include "views/listing/ListingMain.h"\n'}, "src/scripts/data/DataManager.h", []),
    "the theme includes a shared control": ({"src/themes/AppTheme.cpp": '#include "themes/AppTheme.h"\n#include "ui/TitleWindow.h"\n'}, "src/themes/AppTheme.cpp", []),
    "a shared control includes a view": ({"src/ui/TitleWindow.cpp": '#include "ui/TitleWindow.h"\n#include "views/listing/ListingMain.h"\n'}, "src/ui/TitleWindow.cpp", []),
    "platform includes the kit relatively": ({"platform/Io.cpp": '#include "platform/Io.h"\n#include "../kit/core/Control.h"\n'}, "platform/Io.cpp", []),
    "a relative include that stays in its layer": ({"src/scripts/data/DataManager.cpp": '#include "../vos/Item.h"\n'}, "relative include of src/scripts/vos/Item.h", []),
    "the kit names its own header beside it": ({"kit/core/Control.cpp": '#include "Control.h"\n'}, "relative include of kit/core/Control.h", []),
    "a folder the rules do not name": ({"src/screens/Screen.cpp": '#include "views/listing/ListingMain.h"\n'}, "src/screens/Screen.cpp", []),
    "platform includes the kit through a PRIVATE root": ({"platform/Io.cpp": '#include "platform/Io.h"\n#include "kit/core/Control.h"\n'}, "platform/Io.cpp", ["<root>"]),
    "a view under a macro of the system's headers": ({"src/scripts/utils/AppUtils.cpp": '#include <cstddef>\n#ifdef _GLIBCXX_RELEASE\n#include "views/listing/ListingMain.h"\n#endif\n'}, "src/scripts/utils/AppUtils.cpp (src/scripts/utils (services and stores)) reads src/views/listing/ListingMain.h", []),
    "a view under __has_include": ({"src/scripts/utils/AppUtils.cpp": '#if __has_include(<vector>)\n#include "views/listing/ListingMain.h"\n#endif\n'}, "src/scripts/utils/AppUtils.cpp (src/scripts/utils (services and stores)) reads src/views/listing/ListingMain.h", []),
    "the store from the records under a macro": ({"src/scripts/vos/Item.cpp": '#include <cstddef>\n#if defined(_GLIBCXX_RELEASE)\n#include "scripts/data/DataManager.h"\n#endif\n'}, "src/scripts/vos/Item.cpp (src/scripts/vos (the records)) reads src/scripts/data/DataManager.h", []),
    "a header of its own tier under a system condition": ({"src/scripts/utils/AppUtils.cpp": '#if __has_include(<vector>)\n#include "scripts/data/DataManager.h"\n#endif\n'}, "reads src/scripts/data/DataManager.h where the include tree shows none", []),
    "a header of the tree in the precompiled header": ({"src/scripts/utils/AppUtils.cpp": 'static ListingMain* shown = nullptr;\n', "<pch>": '#include "views/listing/ListingMain.h"\n'}, "the precompiled header", []),
    "a view through a unity neighbour": ({"src/scripts/utils/AppUtils.cpp": 'static const auto size = sizeof(ListingMain);\n', "<unity>": ["src/Tesmora.cpp", "src/scripts/utils/AppUtils.cpp"]}, "one object mixes tiers", []),
    "the kit includes the program through a PRIVATE root": ({"kit/core/Control.cpp": '#include "kit/core/Control.h"\n#include "src/scripts/data/DataManager.h"\n'}, "kit/core/Control.cpp", ["<root>"]),
}

# name: (files planted, the file the configure must name). Each refused at configure.
CONFIGURE_PLANTS = {
    "a header of a suffix the build does not take": ({"kit/core/Control.hpp": "#pragma once\n"}, "kit/core/Control.hpp"),
    "a source of a suffix the build does not take": ({"src/scripts/data/Records.cc": "int records;\n"}, "src/scripts/data/Records.cc"),
    "a C source in platform": ({"platform/Raw.c": "int raw;\n"}, "platform/Raw.c"),
    "a source in a folder of no tier": ({"src/screens/Screen.cpp": "int screen;\n"}, "src/screens/Screen.cpp"),
    "a header in a folder of no tier": ({"src/screens/Screen.h": "#pragma once\n"}, "src/screens/Screen.h"),
}
# What the configure must read in the clean tree: a file's tier, as the include check takes it.
CONFIGURE_TIERS = {
    "src/Tesmora.cpp": "root",
    "src/views/listing/ListingMain.cpp": "views",
    "src/scripts/utils/AppUtils.cpp": "scripts",
    "src/scripts/vos/Item.cpp": "scripts_vos",
    "src/scripts/interfaces/IItem.cpp": "scripts_interfaces",
}

# name: ({tier: source}, what the check must say). Tiers highest first, as the build gives them.
SYMBOL_TIERS = ["views", "scripts"]
SYMBOL_PLANTS = {
    "a function declared in scripts, defined in a view": (
        {"views": "struct ListingMain {};\nListingMain* makeListingFromUtils() { return new ListingMain; }\n",
         "scripts": "struct ListingMain;\nListingMain* makeListingFromUtils();\nvoid* show() { return makeListingFromUtils(); }\n"},
        "makeListingFromUtils()"),
    "a view's typeinfo from scripts": (
        {"views": "struct ListingMain { virtual ~ListingMain(); virtual int rows(); };\nListingMain::~ListingMain() {}\nint ListingMain::rows() { return 0; }\n",
         "scripts": "#include <typeinfo>\nstruct ListingMain { virtual ~ListingMain(); virtual int rows(); };\nconst std::type_info& kind() { return typeid(ListingMain); }\n"},
        "typeinfo for ListingMain"),
    "a view's variable from scripts": (
        {"views": "int listingRows = 3;\n", "scripts": "extern int listingRows;\nint rows() { return listingRows; }\n"},
        "listingRows"),
}
# A view calls down; both tiers compile the same inline function: no fault.
SYMBOL_CLEAN = {
    "views": "int scriptsRows();\ninline int twice(int v) { return v * 2; }\nint viewRows() { return twice(scriptsRows()); }\n",
    "scripts": "inline int twice(int v) { return v * 2; }\nint scriptsRows() { return twice(1); }\n",
}


def lay_tree(root, planted):
    os.makedirs(os.path.join(root, "src"), exist_ok=True)
    shutil.copy(os.path.join(HERE, "..", "..", "src", "tiers.json"), os.path.join(root, "src", "tiers.json"))
    for rel, text in {**CLEAN, **planted}.items():
        if rel.startswith("<"):
            continue
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    # Each library's include root: a folder holding only a link named after the library.
    for lib in ("platform", "kit"):
        os.makedirs(os.path.join(root, "roots", lib), exist_ok=True)
        link = os.path.join(root, "roots", lib, lib)
        if not os.path.islink(link):
            os.symlink(os.path.join(root, lib), link)


def database(root, compiler, private, files, clean=None):
    """The tree's compile database, and the dependency files its commands write.

    "<unity>" in files lists sources compiled together in one batch, "<pch>" the text of a
    precompiled header that every source of src/ is compiled with. clean is the clean tree's
    (root, {object: dependency file text}): an object whose source and headers no plant
    touched, built with the same flags, gets the clean tree's dependency file, moved here."""
    roots = {
        "platform": [f"{root}/roots/platform"],
        "kit": [f"{root}/roots/kit", f"{root}/roots/platform"],
        "src": [f"{root}/src", f"{root}/roots/kit", f"{root}/roots/platform"],
    }
    clang = "clang" in os.path.basename(compiler)

    def flags(lib):
        extra = [p.replace("<root>", root) for p in private] if lib in ("platform", "kit") else []
        return ["-std=c++20"] + ["-I" + r for r in roots[lib] + extra]

    pch = []
    if "<pch>" in files:
        header = os.path.join(root, "build", "pch.hxx")
        os.makedirs(os.path.dirname(header), exist_ok=True)
        with open(header, "w", encoding="utf-8") as f:
            f.write(files["<pch>"])
        built = header + (".pch" if clang else ".gch")
        subprocess.run([compiler, *flags("src"), "-x", "c++-header", header, "-o", built, "-MD", "-MF", built + ".d"],
                       check=True, capture_output=True)
        pch = ["-Xclang", "-include-pch", "-Xclang", built] if clang else ["-include", header]
    batched = files.get("<unity>", [])
    units = [([rel], f"{root}/{rel}", rel + ".o") for rel in sorted(files)
             if rel.endswith(".cpp") and rel not in batched]
    if batched:
        batch = os.path.join(root, "build", "Unity", "unity_0_cxx.cxx")
        os.makedirs(os.path.dirname(batch), exist_ok=True)
        with open(batch, "w", encoding="utf-8") as f:
            f.write("".join(f'#include "{root}/{rel}"\n' for rel in batched))
        units.append((batched, batch, "build/Unity/unity_0_cxx.cxx.o"))
    entries = []
    by_lib = {}
    for rels, source, obj in units:
        lib = rels[0].split("/")[0]
        args = [compiler, *flags(lib), *(pch if lib == "src" else [])]
        entries.append({"directory": root, "file": source, "command": shlex.join(args + ["-o", obj, "-c", source])})
        if clean and not pch and not (private and lib in ("platform", "kit")) and len(rels) == 1 and obj in clean[1]:
            text = clean[1][obj]
            touched = {os.path.realpath(f"{clean[0]}/{rel}") for rel in files
                       if not rel.startswith("<") and files[rel] != CLEAN.get(rel)}
            if not touched & {os.path.realpath(os.path.join(clean[0], t)) for t in text.split()[1:]}:
                os.makedirs(os.path.dirname(os.path.join(root, obj)), exist_ok=True)
                with open(os.path.join(root, obj + ".d"), "w", encoding="utf-8") as f:
                    f.write(text.replace(clean[0] + "/", root + "/"))
                continue
        by_lib.setdefault(lib, (args, []))[1].append((source, obj))
    # What the build leaves: the compiler's own dependency file beside each object, named
    # by -MF (a many-source run names its files after its own rules: gcc's "a-<name>.d").
    for lib, (args, pairs) in by_lib.items():
        for source, obj in pairs:
            os.makedirs(os.path.dirname(os.path.join(root, obj)), exist_ok=True)
            subprocess.run(args + ["-fsyntax-only", "-MD", "-MF", os.path.join(root, obj + ".d"), source], cwd=root,
                           capture_output=True)
    path = os.path.join(root, "compile_commands.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(entries, f)
    return path


def run_check(args):
    return subprocess.run([sys.executable, *args], capture_output=True, text=True)


def main():
    if len(sys.argv) != 4:
        print(__doc__.splitlines()[3].strip())
        return 2
    compiler, cmake, sources_cmake = sys.argv[1:]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        clean_deps = {}

        def includes(name, planted, private):
            root = os.path.join(work, "tree-" + str(abs(hash(name))))
            lay_tree(root, planted)
            commands = database(root, compiler, private, {**CLEAN, **planted}, clean_deps.get("clean"))
            if name == "clean":
                made = {}
                for rel in CLEAN:
                    path = os.path.join(root, rel + ".o.d")
                    if os.path.exists(path):
                        with open(path, encoding="utf-8") as f:
                            made[rel + ".o"] = f.read()
                clean_deps["clean"] = (root, made)
            return run_check([os.path.join(HERE, "includes_point_down.py"), "--root", root,
                              "--compile-commands", commands, "--jobs", "1"])

        def configured(name, planted):
            root = os.path.join(work, "configured-" + str(abs(hash(name))))
            lay_tree(root, planted)
            return subprocess.run([cmake, "-DTESMORA_TREE=" + root, "-P", sources_cmake], capture_output=True, text=True)

        def first_fault(run):
            lines = run.stdout.splitlines()
            return lines[1].strip() if len(lines) > 1 else run.stdout.strip()

        def tiers(name, sources):
            args = []
            for tier in SYMBOL_TIERS:
                source = os.path.join(work, f"tier{abs(hash(name))}-{tier}.cpp")
                with open(source, "w", encoding="utf-8") as f:
                    f.write(sources[tier])
                subprocess.run([compiler, "-std=c++20", "-O1", "-c", source, "-o", source + ".o"], check=True)
                args += ["--tier", tier, source + ".o"]
            return run_check([os.path.join(HERE, "symbols_point_down.py"), *args])

        with ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "2"))) as pool:
            clean_tiers = pool.submit(tiers, "clean", SYMBOL_CLEAN)
            tier_runs = {name: pool.submit(tiers, name, plant[0]) for name, plant in SYMBOL_PLANTS.items()}
            clean_configure = pool.submit(configured, "clean", {})
            configure_runs = {name: pool.submit(configured, name, plant[0]) for name, plant in CONFIGURE_PLANTS.items()}
            clean_tree = pool.submit(includes, "clean", {}, [])
            clean_tree.result()  # its dependency files stand in for the plants' untouched objects
            tree_runs = {name: pool.submit(includes, name, *plant[::2]) for name, plant in INCLUDE_PLANTS.items()}

        def judge(kind, runs, named, said=lambda run: run.stdout, refused=lambda run: run.returncode == 1):
            """Each plant refused with its name said; else a failure."""
            for name, future in runs.items():
                run = future.result()
                if not refused(run) or named[name] not in said(run):
                    failures.append(f"{kind} plant '{name}' passed or went unnamed ({named[name]}):\n{run.stdout}{run.stderr}")
                else:
                    print(f"refused: {name}: {first_fault(run) or named[name]}")

        if clean_tree.result().returncode != 0:
            failures.append("the clean tree fails the include check:\n" + clean_tree.result().stdout)
        judge("include", tree_runs, {name: plant[1] for name, plant in INCLUDE_PLANTS.items()})
        run = clean_configure.result()
        read = dict(reversed(line.split(" ", 1)) for line in run.stderr.splitlines() if " src/" in line)
        if run.returncode != 0 or any(read.get(rel) != tier for rel, tier in CONFIGURE_TIERS.items()):
            failures.append("the configure refuses the clean tree or misreads its tiers:\n" + run.stderr)
        judge("configure", configure_runs, {name: plant[1] for name, plant in CONFIGURE_PLANTS.items()},
              said=lambda run: run.stderr, refused=lambda run: run.returncode != 0)
        if clean_tiers.result().returncode != 0:
            failures.append("a call down and a shared inline function fail the symbol check:\n" + clean_tiers.result().stdout)
        judge("symbol", tier_runs, {name: plant[1] for name, plant in SYMBOL_PLANTS.items()})
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(INCLUDE_PLANTS) + len(CONFIGURE_PLANTS) + len(SYMBOL_PLANTS)} planted violations refused, the clean trees pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
