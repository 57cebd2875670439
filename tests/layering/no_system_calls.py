#!/usr/bin/env python3
"""The program and the kit reach the system only through platform/, as far as this list
goes.

    no_system_calls.py <library or object> ...

A direct call of the C library's system-call wrappers in src/ or kit/ bypasses the one
place that keeps their safety (no links followed, exclusive create, owner-only modes,
EINTR and short writes, close errors, bounded waits), tested once. So does a file changed
through std::filesystem or a standard file stream, a thread started beside the one
background facility, or a program started other than by platform::startDetachedProcess.
The compiled code is asked, not the text: every symbol a library or object leaves undefined
(nm) is held against DENIED (C names, with their fortified forms such as __poll_chk and
__open_2) and, demangled, against DENIED_CXX (standard library and Qt members). A spelling
(::unlink, unlink, std::remove, a macro, a function pointer) does not change the symbol.

What it does not refuse, by rule: Qt's file classes (QFile, QDir, QFileInfo, QSaveFile) and
platform/'s file functions, which src/ and kit/ may use anywhere, screens included; and a
call that reaches the system through another library than the C library, the C++ standard
library and Qt.
"""
import os
import re
import subprocess
import sys

DENIED = set(
    """
    open open64 openat openat64 creat creat64 close
    read pread pread64 readv write pwrite pwrite64 writev
    unlink unlinkat rename renameat renameat2 remove link linkat symlink symlinkat readlink
    truncate ftruncate ftruncate64 fsync fdatasync
    chmod fchmod fchmodat chown fchown lchown fchownat rmdir mkdir mkdirat mkdtemp mkstemp mkstemp64 mkostemp
    stat stat64 lstat lstat64 fstat fstat64 fstatat fstatat64 __xstat __lxstat __fxstat __xstat64 __lxstat64
    __fxstat64 __fxstatat statx access faccessat
    opendir fdopendir readdir readdir64 readdir_r closedir scandir
    socket socketpair connect poll ppoll select pselect accept accept4 bind listen shutdown
    send sendto sendmsg recv recvfrom recvmsg setsockopt getsockopt getsockname getpeername
    getaddrinfo freeaddrinfo gethostbyname gethostbyname_r getnameinfo getifaddrs freeifaddrs
    dup dup2 dup3 fcntl fcntl64 ioctl pipe pipe2 chdir
    system popen fork vfork execv execve execvp execvpe execl execlp execle posix_spawn posix_spawnp kill
    fopen fopen64 freopen tmpfile tmpnam fdopen
    mmap mmap64 mremap munmap sendfile sendfile64 splice copy_file_range
    utime utimes utimensat futimens futimesat lutimes mkfifo mkfifoat mknod mknodat
    pthread_create clone clone3 wait waitpid wait4 waitid
    """.split()
)
# Demangled names (nm -C), matched from their start: members of the standard library and Qt
# that change files or start threads and programs.
DENIED_CXX = [
    re.compile(p)
    for p in (
        r"std::filesystem::(__cxx11::)?(remove|remove_all|rename|create_directory|create_directories|"
        r"create_symlink|create_directory_symlink|create_hard_link|copy|copy_file|copy_symlink|resize_file|"
        r"permissions)\(",
        r"std::filesystem::(__cxx11::)?last_write_time\([^,]*, ",
        r"std::basic_(o|i)?fstream<",
        r"std::basic_filebuf<[^>]*>\s*::open\(",
        r"std::thread::(_M_start_thread|_State)",
        r"QProcess::",
        r"QThread::(start|create)",
        r"QThreadPool::(start|tryStart)",
    )
]


def denied_c(name):
    """Whether a C symbol is on the list, in its own name or a fortified form (__poll_chk, __open_2)."""
    if name in DENIED:
        return True
    fortified = re.match(r"^__(\w+?)(_chk|_2)$", name)
    return bool(fortified) and fortified.group(1) in DENIED


def undefined(path, demangled=False):
    """The symbols path leaves undefined; a shared library's from its dynamic table."""
    shared = ".so" in path.rsplit("/", 1)[-1]
    run = subprocess.run(
        [os.environ.get("NM") or "nm", "-u", *(["-D"] if shared else []), *(["-C"] if demangled else []), path],
        capture_output=True,
        text=True,
    )
    if run.returncode != 0:
        raise SystemExit(f"nm cannot read {path}: {run.stderr.strip()}")
    out = set()
    for line in run.stdout.splitlines():
        if not line.strip() or line.endswith(":"):
            continue
        if demangled:
            # "                 U name(args)": everything after the kind letter.
            out.add(re.sub(r"^\s*[A-Za-z]\s+", "", line).split("@")[0])
        else:
            out.add(line.split()[-1].split("@")[0])
    return out


def main(paths):
    paths = [p for p in paths if not p.endswith((".pch", ".gch"))]  # a target's objects list its precompiled header too
    if not paths:
        print("usage: no_system_calls.py <library or object> ...")
        return 2
    faults = []
    for path in paths:
        called = sorted(name for name in undefined(path) if denied_c(name))
        called += sorted(name for name in undefined(path, demangled=True) if any(p.match(name) for p in DENIED_CXX))
        if called:
            faults.append(f"  {path}: {', '.join(called)}")
    if faults:
        print("Direct system calls, file changes, threads or programs started (move them to platform/):")
        print("\n".join(faults))
        return 1
    print(f"{len(paths)} file(s): no direct system call")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
