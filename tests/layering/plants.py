#!/usr/bin/env python3
"""The layer checks fail on each violation planted in a small tree, and pass on the tree
without it.

    plants.py <c++ compiler>

Each plant is one file added to (or replacing one of) a clean tree laid out like the
program's, with the include roots each library has; the checks run over that tree's
compile database or its compiled objects. These are the violations the old text checks let
through: relative includes, a header that drags a view in, a PRIVATE include root, system
calls under any spelling.
"""
import json
import os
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
    "src/scripts/vos/Item.h": '#pragma once\n#include "scripts/interfaces/IItem.h"\nstruct Item : IItem {};\n',
    "src/scripts/vos/Item.cpp": '#include "scripts/vos/Item.h"\n',
    "src/scripts/data/DataManager.h": '#pragma once\n#include "scripts/vos/Item.h"\n#include "kit/core/Control.h"\n',
    "src/scripts/data/DataManager.cpp": '#include "scripts/data/DataManager.h"\n',
    "src/scripts/utils/AppUtils.cpp": '#include "scripts/data/DataManager.h"\n',
    "src/themes/AppTheme.h": '#pragma once\n#include "kit/core/Control.h"\n',
    "src/themes/AppTheme.cpp": '#include "themes/AppTheme.h"\n',
    "src/ui/TitleWindow.h": '#pragma once\n#include "themes/AppTheme.h"\n',
    "src/ui/TitleWindow.cpp": '#include "ui/TitleWindow.h"\n#include "scripts/data/DataManager.h"\n',
    "src/views/listing/ListingMain.h": '#pragma once\n#include "ui/TitleWindow.h"\n',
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
    "the kit includes the program through a PRIVATE root": ({"kit/core/Control.cpp": '#include "kit/core/Control.h"\n#include "src/scripts/data/DataManager.h"\n'}, "kit/core/Control.cpp", ["<root>"]),
}

SYSCALL_PLANTS = {
    "unlink without ::": '#include <unistd.h>\nint f(const char* p) { return unlink(p); }\n',
    ":: unlink with a space": '#include <unistd.h>\nint f(const char* p) { return :: unlink(p); }\n',
    "::connect": '#include <sys/socket.h>\nint f(int s) { return ::connect(s, nullptr, 0); }\n',
    "::chmod": '#include <sys/stat.h>\nint f(const char* p) { return ::chmod(p, 0600); }\n',
    "::rmdir": '#include "unistd.h"\nint f(const char* p) { return ::rmdir(p); }\n',
    "std::remove": '#include <cstdio>\nint f(const char* p) { return std::remove(p); }\n',
    "readdir through dirent.h": '#include <dirent.h>\nvoid* f(DIR* d) { return readdir(d); }\n',
    "getaddrinfo through netdb.h": '#include <netdb.h>\nint f(const char* h, addrinfo** r) { return getaddrinfo(h, nullptr, nullptr, r); }\n',
    "getifaddrs through ifaddrs.h": '#include <ifaddrs.h>\nint f(ifaddrs** a) { return getifaddrs(a); }\n',
    "open through a macro": '#include <fcntl.h>\n#define OPEN_IT(p) open(p, O_RDONLY)\nint f(const char* p) { return OPEN_IT(p); }\n',
    "write through a function pointer": '#include <unistd.h>\nauto* w = &::write;\n',
    "poll": '#include <poll.h>\nint f(pollfd* p) { return ::poll(p, 1, 0); }\n',
}
# Members named like system calls are no system call.
SYSCALL_CLEAN = "struct File { int open(); int read(); int close(); };\nint File::open() { return read() + close(); }\nint File::read() { return 0; }\nint File::close() { return 0; }\n"


def lay_tree(root, planted):
    for rel, text in {**CLEAN, **planted}.items():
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


def database(root, compiler, private, files):
    roots = {
        "platform": [f"{root}/roots/platform"],
        "kit": [f"{root}/roots/kit", f"{root}/roots/platform"],
        "src": [f"{root}/src", f"{root}/roots/kit", f"{root}/roots/platform"],
    }
    entries = []
    for rel in sorted(files):
        if not rel.endswith(".cpp"):
            continue
        lib = rel.split("/")[0]
        extra = [p.replace("<root>", root) for p in private] if lib in ("platform", "kit") else []
        flags = " ".join("-I" + r for r in roots[lib] + extra)
        entries.append({"directory": root, "file": f"{root}/{rel}",
                        "command": f"{compiler} -std=c++20 {flags} -o {rel}.o -c {root}/{rel}"})
    path = os.path.join(root, "compile_commands.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(entries, f)
    return path


def run_check(args):
    return subprocess.run([sys.executable, *args], capture_output=True, text=True)


def main():
    compiler = sys.argv[1] if len(sys.argv) > 1 else "c++"
    failures = []
    with tempfile.TemporaryDirectory() as work:
        def includes(name, planted, private):
            root = os.path.join(work, "tree-" + str(abs(hash(name))))
            lay_tree(root, planted)
            return run_check([os.path.join(HERE, "includes_point_down.py"), "--root", root,
                              "--compile-commands", database(root, compiler, private, {**CLEAN, **planted}), "--jobs", "1"])

        def first_fault(run):
            lines = run.stdout.splitlines()
            return lines[1].strip() if len(lines) > 1 else run.stdout.strip()

        def compiled(name, text):
            source = os.path.join(work, f"plant{abs(hash(name))}.cpp")
            with open(source, "w", encoding="utf-8") as f:
                f.write(text)
            subprocess.run([compiler, "-std=c++20", "-c", source, "-o", source + ".o"], check=True)
            return run_check([os.path.join(HERE, "no_system_calls.py"), source + ".o"])

        with ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "2"))) as pool:
            clean_tree = pool.submit(includes, "clean", {}, [])
            tree_runs = {name: pool.submit(includes, name, *plant[::2]) for name, plant in INCLUDE_PLANTS.items()}
            clean_object = pool.submit(compiled, "clean", SYSCALL_CLEAN)
            object_runs = {name: pool.submit(compiled, name, text) for name, text in SYSCALL_PLANTS.items()}

        if clean_tree.result().returncode != 0:
            failures.append("the clean tree fails the include check:\n" + clean_tree.result().stdout)
        for name, run in tree_runs.items():
            run, named = run.result(), INCLUDE_PLANTS[name][1]
            if run.returncode != 1 or named not in run.stdout:
                failures.append(f"include plant '{name}' passed or went unnamed ({named}):\n{run.stdout}{run.stderr}")
            else:
                print(f"refused: {name}: {first_fault(run)}")
        if clean_object.result().returncode != 0:
            failures.append("members named like system calls fail the check:\n" + clean_object.result().stdout)
        for name, run in object_runs.items():
            run = run.result()
            if run.returncode != 1:
                failures.append(f"system call plant '{name}' passed:\n{run.stdout}{run.stderr}")
            else:
                print(f"refused: {name}: {first_fault(run)}")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(INCLUDE_PLANTS) + len(SYSCALL_PLANTS)} planted violations refused, the clean trees pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
