#!/usr/bin/env python3
"""The system-access check (no_system_calls.py) names each planted call, as the build makes it.

    system_plants.py <compile_commands.json> <plant target> <link argument>...

Each plant is compiled with the command the compile database holds for the plant target (an
object library beside the kit, outside the default build: the kit's compiler, flags,
sanitizers and include roots; debug information aside), and linked, like the libraries of a shared build, into a
shared library against Qt's and the C++ standard library's own shared libraries (the link
arguments), whose names carry versions ("@Qt_6", "@GLIBCXX_3.4"). The check then reads every
plant as an object and as a shared library, under GNU nm and under llvm-nm, and must name
each plant's calls: every C name it lists (one generated plant holds them all), every member
pattern, the spellings a source may use, the fortified forms. Calls a screen may not make
are refused after --screens only; the one place that may hand an address to the desktop
passes; a plant of lookalikes passes everywhere.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import no_system_calls  # noqa: E402  (its lists are what the plants cover)
import probe  # noqa: E402

# Several plants in one file when each calls its own member: each name is looked for apart.
# name: (source, [names the check must show]). C names are shown as they are or fortified.
PLANTS = {
    # Spellings of a C call through the system's own headers.
    "unlink without ::": ('#include <unistd.h>\nint f(const char* p) { return unlink(p); }\n', ["unlink"]),
    ":: unlink with a space": ('#include <unistd.h>\nint f(const char* p) { return :: unlink(p); }\n', ["unlink"]),
    "std::remove": ('#include <cstdio>\nint f(const char* p) { return std::remove(p); }\n', ["remove"]),
    "::connect": ('#include <sys/socket.h>\nint f(int s) { return ::connect(s, nullptr, 0); }\n', ["connect"]),
    "::chmod": ('#include <sys/stat.h>\nint f(const char* p) { return ::chmod(p, 0600); }\n', ["chmod"]),
    "::rmdir": ('#include "unistd.h"\nint f(const char* p) { return ::rmdir(p); }\n', ["rmdir"]),
    "getifaddrs through ifaddrs.h": ('#include <ifaddrs.h>\nint f(ifaddrs** a) { return getifaddrs(a); }\n', ["getifaddrs"]),
    "poll": ('#include <poll.h>\nint f(pollfd* p) { return ::poll(p, 1, 0); }\n', ["poll"]),
    "mmap": ('#include <sys/mman.h>\nvoid* f(int fd) { return ::mmap(nullptr, 8, PROT_READ, MAP_PRIVATE, fd, 0); }\n', ["mmap"]),
    "sendfile": ('#include <sys/sendfile.h>\nlong f(int a, int b) { return ::sendfile(a, b, nullptr, 8); }\n', ["sendfile"]),
    "utimensat": ('#include <sys/stat.h>\n#include <fcntl.h>\nint f(const char* p) { return ::utimensat(AT_FDCWD, p, nullptr, 0); }\n', ["utimensat"]),
    "mkfifo": ('#include <sys/stat.h>\nint f(const char* p) { return ::mkfifo(p, 0600); }\n', ["mkfifo"]),
    "fdopen": ('#include <cstdio>\nFILE* f(int fd) { return ::fdopen(fd, "r"); }\n', ["fdopen"]),
    "open through a macro": ('#include <fcntl.h>\n#define OPEN_IT(p) open(p, O_RDONLY)\nint f(const char* p) { return OPEN_IT(p); }\n', ["open"]),
    "write through a function pointer": ('#include <unistd.h>\nauto* w = &::write;\n', ["write"]),
    "readdir through dirent.h": ('#include <dirent.h>\nvoid* f(DIR* d) { return readdir(d); }\n', ["readdir"]),
    "getaddrinfo through netdb.h": ('#include <netdb.h>\nint f(const char* h, addrinfo** r) { return getaddrinfo(h, nullptr, nullptr, r); }\n', ["getaddrinfo"]),
    "epoll and inotify through their headers": ('#include <sys/epoll.h>\n#include <sys/inotify.h>\nint f() { return epoll_create1(0) + inotify_init1(0); }\n', ["epoll_create1", "inotify_init1"]),
    "dlopen through dlfcn.h": ('#include <dlfcn.h>\nvoid* f(const char* p) { return dlsym(dlopen(p, RTLD_NOW), "x"); }\n', ["dlopen", "dlsym"]),
    "syscall through unistd.h": ('#include <unistd.h>\n#include <sys/syscall.h>\nlong f() { return syscall(SYS_getpid); }\n', ["syscall"]),
    # What gcc emits for poll and read at -O2 -D_FORTIFY_SOURCE=2 when it knows the buffer's size.
    "fortified poll": ('struct pollfd;\nextern "C" int __poll_chk(pollfd*, unsigned long, int, unsigned long);\nint f(pollfd* p) { return __poll_chk(p, 1, 0, 8); }\n', ["__poll_chk"]),
    "fortified read": ('extern "C" long __read_chk(int, void*, unsigned long, unsigned long);\nlong f(int fd, char* b) { return __read_chk(fd, b, 4, 8); }\n', ["__read_chk"]),
    "fortified open": ('extern "C" int __open_2(const char*, int);\nint f(const char* p) { return __open_2(p, 0); }\n', ["__open_2"]),
    # Members of the standard library and Qt.
    "std::filesystem changes": (
        "#include <filesystem>\nnamespace fs = std::filesystem;\n"
        "void f(const fs::path& a, const fs::path& b) {\n"
        "  fs::remove(a); fs::remove_all(a); fs::rename(a, b); fs::create_directory(a); fs::create_directories(a);\n"
        "  fs::create_symlink(a, b); fs::create_directory_symlink(a, b); fs::create_hard_link(a, b); fs::copy(a, b);\n"
        "  fs::copy_file(a, b); fs::copy_symlink(a, b); fs::resize_file(a, 8); fs::permissions(a, fs::perms::owner_all);\n"
        "  fs::last_write_time(a, fs::file_time_type{});\n}\n",
        ["std::filesystem::" + n + "(" for n in ("remove", "remove_all", "rename", "create_directory",
                                                 "create_directories", "create_symlink", "create_directory_symlink",
                                                 "create_hard_link", "copy", "copy_file", "copy_symlink", "resize_file",
                                                 "permissions", "last_write_time")]),
    "std::ofstream": ('#include <fstream>\nvoid f(const char* p) { std::ofstream out(p); out << 1; }\n', ["std::basic_ofstream<"]),
    "std::ifstream": ('#include <fstream>\nint f(const char* p) { std::ifstream in(p); int v = 0; in >> v; return v; }\n', ["std::basic_ifstream<"]),
    "std::fstream": ('#include <fstream>\nvoid f(const char* p) { std::fstream io(p); io << 1; }\n', ["std::basic_fstream<"]),
    "std::filebuf::open": ('#include <fstream>\nbool f(std::filebuf& b, const char* p) { return b.open(p, std::ios::out) != nullptr; }\n', ["std::basic_filebuf<char, std::char_traits<char> >::open("]),
    "std::thread": ('#include <thread>\nvoid f() { std::thread t([] {}); t.join(); }\n', ["std::thread::_M_start_thread("]),
    "Qt's processes and threads": (
        "#include <QProcess>\n#include <QThread>\n#include <QThreadPool>\n"
        "bool f(QProcess& p, QThread& t, QThreadPool& pool, QRunnable* r) {\n"
        "  p.start(QStringLiteral(\"x\"), {}); t.start(); pool.start(r);\n"
        "  QThread* made = QThread::create([] {}); delete made;\n"
        "  return pool.tryStart(r) && QProcess::startDetached(QStringLiteral(\"x\"), {});\n}\n",
        ["QProcess::start(", "QProcess::startDetached(", "QThread::start(", "QThread::create", "QThreadPool::start(",
         "QThreadPool::tryStart("]),
    "QLibrary": ('#include <QLibrary>\nvoid* f(QLibrary& l) { l.load(); return reinterpret_cast<void*>(QLibrary::resolve(QStringLiteral("x"), "y")); }\n',
                 ["QLibrary::load(", "QLibrary::resolve("]),
    "QDesktopServices outside its one place": ('#include <QDesktopServices>\n#include <QUrl>\nbool f(const QUrl& u) { return QDesktopServices::openUrl(u); }\n',
                                               ["QDesktopServices::openUrl("]),
}

# Refused in views/ and ui/ only; each must pass outside them.
SCREEN_PLANTS = {
    "QFile": (
        "#include <QDateTime>\n#include <QFile>\n"
        "bool f(const QString& p) {\n"
        "  QFile file(p); file.setFileTime(QDateTime(), QFileDevice::FileModificationTime);\n"
        "  return file.open(QIODevice::WriteOnly) && QFile::remove(p) && QFile::rename(p, p) && QFile::copy(p, p) &&\n"
        "         QFile::link(p, p) && QFile::resize(p, 0) && QFile::setPermissions(p, QFileDevice::ReadOwner) &&\n"
        "         QFile::moveToTrash(p);\n}\n",
        ["QFile::QFile(", "QFile::open(", "QFile::remove(", "QFile::rename(", "QFile::copy(", "QFile::link(",
         "QFile::resize(", "QFile::setPermissions(", "QFile::moveToTrash(", "QFileDevice::setFileTime("]),
    "QDir": (
        "#include <QDir>\nbool f(QDir& d, const QString& p) {\n"
        "  return d.mkdir(p) && d.mkpath(p) && d.rmdir(p) && d.rmpath(p) && d.remove(p) && d.rename(p, p) &&\n"
        "         d.removeRecursively();\n}\n",
        ["QDir::" + n + "(" for n in ("mkdir", "mkpath", "rmdir", "rmpath", "remove", "rename", "removeRecursively")]),
    "Qt's writing files": (
        "#include <QSaveFile>\n#include <QTemporaryFile>\n#include <QTemporaryDir>\n#include <QLockFile>\n"
        "bool f(const QString& p) {\n"
        "  QSaveFile save(p); QTemporaryFile temporary; QTemporaryDir folder; QLockFile lock(p);\n"
        "  return save.commit() && temporary.open() && folder.isValid() && lock.tryLock();\n}\n",
        ["QSaveFile::", "QTemporaryFile::", "QTemporaryDir::", "QLockFile::"]),
    "pictures saved": (
        "#include <QImage>\n#include <QImageWriter>\n#include <QPicture>\n#include <QPixmap>\n"
        "bool f(const QImage& i, const QPixmap& m, const QPicture& c, const QString& p) {\n"
        "  QImageWriter w(p); return i.save(p) && m.save(p) && const_cast<QPicture&>(c).save(p) && w.write(i);\n}\n",
        ["QImage::save(QString const&", "QPixmap::save(QString const&", "QPicture::save(QString const&",
         "QImageWriter::QImageWriter("]),
    "QSettings": (
        "#include <QSettings>\nvoid f(QSettings& s) { s.setValue(QStringLiteral(\"k\"), 1); s.remove(QStringLiteral(\"k\")); s.sync(); s.clear(); }\n",
        ["QSettings::" + n + "(" for n in ("setValue", "remove", "sync", "clear")]),
    "platform's file changes": (
        "#include <QByteArray>\n#include <QString>\n#include <optional>\nnamespace platform {\n"
        "void writeFileAtomic(const QString&, const QByteArray&, std::optional<unsigned>);\n"
        "void writeTextAtomic(const QString&, const QString&);\nint removeAtomicWriteLeftovers(const QString&);\n"
        "QString keepAside(const QString&, const QString&);\nQString makePrivateFolder(const QString&, const QString&);\n"
        "bool removeTreeNoFollow(const QString&, QString*);\nbool removeEntry(const QString&, QString*);\n"
        "bool renameFile(const QString&, const QString&, QString*);\nbool makeFolders(const QString&, QString*);\n"
        "void copyPath(const QString&, const QString&, bool);\nvoid movePath(const QString&, const QString&, bool);\n"
        "void deleteFolder(const QString&, bool);\nvoid deletePath(const QString&);\n}\n"
        "void f(const QString& p) {\n"
        "  platform::writeFileAtomic(p, {}, std::nullopt); platform::writeTextAtomic(p, p);\n"
        "  platform::removeAtomicWriteLeftovers(p); platform::keepAside(p, p); platform::makePrivateFolder(p, p);\n"
        "  platform::removeTreeNoFollow(p, nullptr); platform::removeEntry(p, nullptr); platform::renameFile(p, p, nullptr);\n"
        "  platform::makeFolders(p, nullptr); platform::copyPath(p, p, false); platform::movePath(p, p, false);\n"
        "  platform::deleteFolder(p, true); platform::deletePath(p);\n}\n",
        ["platform::" + n + "(" for n in ("writeFileAtomic", "writeTextAtomic", "removeAtomicWriteLeftovers", "keepAside",
                                          "makePrivateFolder", "removeTreeNoFollow", "removeEntry", "renameFile",
                                          "makeFolders", "copyPath", "movePath", "deleteFolder", "deletePath")]),
    "the kit's file changes": (
        "namespace kit {\nstruct File {\n  void createDirectory() const; void copyTo(const File&, bool) const;\n"
        "  void moveTo(const File&, bool) const; void moveToAsync(const File&, bool); void deleteFile() const;\n"
        "  void deleteDirectory(bool) const; void deleteDirectoryAsync(bool);\n};\n"
        "struct FileStream {\n  void open(const File&, int); void openAsync(const File&, int);\n"
        "  void writeUTFBytes(const char*); void writeBytes(const char*, long, long);\n};\n}\n"
        "void f(kit::File& a, kit::FileStream& s) {\n"
        "  a.createDirectory(); a.copyTo(a, false); a.moveTo(a, false); a.moveToAsync(a, false); a.deleteFile();\n"
        "  a.deleteDirectory(true); a.deleteDirectoryAsync(true);\n"
        "  s.open(a, 1); s.openAsync(a, 1); s.writeUTFBytes(\"x\"); s.writeBytes(\"x\", 0, 1);\n}\n",
        ["kit::File::" + n + "(" for n in ("createDirectory", "copyTo", "moveTo", "moveToAsync", "deleteFile",
                                          "deleteDirectory", "deleteDirectoryAsync")]
        + ["kit::FileStream::" + n + "(" for n in ("open", "openAsync", "writeUTFBytes", "writeBytes")]),
}

# Passes everywhere, screens included: members named like system calls, reading a path's
# status, and the one place that hands an address to the desktop (its object's name).
CLEAN = (
    "#include <QFileInfo>\n#include <filesystem>\n#include <thread>\n"
    "struct Channel { int open(); int read(); int close(); };\nint Channel::open() { return read() + close(); }\n"
    "int Channel::read() { return 0; }\nint Channel::close() { return 0; }\n"
    "bool g(const char* p) { return std::filesystem::exists(p) && QFileInfo::exists(QString::fromUtf8(p)); }\n"
    "unsigned h() { return std::thread::hardware_concurrency(); }\n"
)
ONE_PLACE_OBJECT = "tesmora_kit.dir/core/System.cpp.o"


def generated_c_plant():
    """One source that takes the address of every C name the check lists, declared by hand."""
    names = sorted(no_system_calls.DENIED)
    return ("".join(f'extern "C" void {n}();\n' for n in names)
            + "void* planted[] = {\n" + "".join(f"    reinterpret_cast<void*>(&{n}),\n" for n in names) + "};\n"), names


def shows(reported, expected):
    """Whether a reported name is the expected one: a C name as it is or fortified, a member by its start."""
    if re.fullmatch(r"\w+", expected):
        return any(r == expected or re.fullmatch(rf"__{expected}(_chk|_2)", r) for r in reported)
    return any(r.startswith(expected) for r in reported)


def parse_report(stdout):
    """{file: [names]} from the check's report."""
    found, current = {}, None
    for line in stdout.splitlines():
        if line.startswith("    ") and current is not None:
            found[current].append(line.strip())
        elif line.startswith("  ") and line.endswith(":"):
            current = line.strip()[:-1]
            found[current] = []
    return found


def nm_programs():
    """GNU nm and llvm-nm (the one the build found first), each once."""
    found = {}
    for name in (os.environ.get("NM"), "nm", "llvm-nm"):
        path = shutil.which(name) if name else None
        if path:
            found.setdefault(os.path.basename(os.path.realpath(path)).startswith("llvm"), path)
    return found


def compile_command(database, target):
    """The probe target's command with its source left out, and the folder it runs in."""
    args, directory = probe.probe_command(database, target)
    return [a for a in args if not a.endswith("/layering/probe.cpp")], directory


def main(argv):
    if len(argv) < 2:
        print(__doc__.splitlines()[2].strip())
        return 2
    command, directory = compile_command(argv[0], argv[1])
    link = argv[2:]
    programs = nm_programs()
    if set(programs) != {False, True}:
        print("GNU nm and llvm-nm are both needed (tools/packages.txt lists binutils' and llvm's)")
        return 1
    c_source, c_names = generated_c_plant()
    plants = {"every C name the check lists": (c_source, c_names), **PLANTS}
    failures = []
    with tempfile.TemporaryDirectory() as work:

        def build(index, source):
            """The plant as an object and as a shared library."""
            folder = os.path.join(work, f"plant{index}")
            os.makedirs(folder)
            path = os.path.join(folder, "plant.cpp")
            with open(path, "w", encoding="utf-8") as f:
                f.write(source)
            obj = os.path.join(folder, "plant.cpp.o")
            # No debug information: it changes no symbol and costs most of a plant's compile.
            run = subprocess.run(command + ["-w", "-fno-builtin", "-g0", "-o", obj, "-c", path], cwd=directory,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                raise SystemExit(f"plant {index} does not compile:\n{run.stderr}")
            library = os.path.join(folder, "libplant.so")
            run = subprocess.run([command[0], "-shared", "-o", library, obj, *link], cwd=directory,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                raise SystemExit(f"plant {index} does not link:\n{run.stderr}")
            return [obj, library]

        names = list(plants) + list(SCREEN_PLANTS)
        sources = [plants[n][0] if n in plants else SCREEN_PLANTS[n][0] for n in names]
        with ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "2"))) as pool:
            clean = pool.submit(build, "clean", CLEAN)
            built = dict(zip(names, pool.map(build, range(len(names)), sources)))
            clean = clean.result()
        # The same object, named as the one place's.
        one_place = [os.path.join(work, "one-place", ONE_PLACE_OBJECT)]
        os.makedirs(os.path.dirname(one_place[0]))
        shutil.copy(built["QDesktopServices outside its one place"][0], one_place[0])

        general = [f for n in plants for f in built[n]]
        screens = [f for n in SCREEN_PLANTS for f in built[n]]
        for is_llvm, program in sorted(programs.items()):
            env = {**os.environ, "NM": program}
            check = [sys.executable, os.path.join(HERE, "no_system_calls.py")]
            # The screens' plants outside views/ and ui/ pass, with the clean plant and the one place.
            run = subprocess.run(check + screens + clean + one_place + ["--screens"] + clean, env=env,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"{program}: refused what it lets be:\n{run.stdout}{run.stderr}")
            run = subprocess.run(check + general + ["--screens"] + screens, env=env, capture_output=True, text=True)
            report = parse_report(run.stdout)
            if run.returncode != 1:
                failures.append(f"{program}: the plants passed:\n{run.stdout}{run.stderr}")
            for name in names:
                expected = plants[name][1] if name in plants else SCREEN_PLANTS[name][1]
                for path in built[name]:
                    missing = [e for e in expected if not shows(report.get(path, []), e)]
                    if missing:
                        failures.append(f"{program}: plant '{name}' ({os.path.basename(path)}) went without "
                                        + ", ".join(missing) + "; reported: " + "; ".join(report.get(path, [])))
            if not failures:
                print(f"{program}: refused {len(names)} plants as objects and shared libraries, each by its names")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{sum(len(p[1]) for p in plants.values()) + sum(len(p[1]) for p in SCREEN_PLANTS.values())} planted names"
          f" refused under {len(programs)} nm programs; the clean plant and the one place pass")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
