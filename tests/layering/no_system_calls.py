#!/usr/bin/env python3
"""The program and the kit reach the system only through platform/, and screens reach files
only through the store or a service, as far as these lists go.

    no_system_calls.py FILE... [--screens FILE...]

The files are compiled objects or libraries of src/ and kit/; those after --screens are the
objects of views/ and ui/, which the second list holds too.

1. Everywhere: a direct call of a C library function of DENIED bypasses the one place that
   keeps its safety (no links followed, exclusive create, owner-only modes, EINTR and short
   writes, close errors, bounded waits), tested once. So does a file changed through
   std::filesystem or a standard file stream, a thread started beside the one background
   facility, a program started other than by platform::startDetachedProcess, a library
   loaded at run time, or an address handed to the desktop's handler other than by
   kit::System::openURL (ONE_PLACE). DENIED_CXX lists the standard library's and Qt's
   members for these.
2. In views/ and ui/: a file opened, written, moved or removed through Qt, platform/ or the
   kit (SCREENS_DENIED_CXX). A screen hands such work to the store or a service.

The compiled code is asked, not the text: every symbol a file leaves undefined (nm) is held
against DENIED (C names, with their fortified forms such as __poll_chk and __open_2) and,
its version cut off and demangled (symbols.py: the same under GNU nm and llvm-nm), against
the members' patterns. A spelling (::unlink, unlink, std::remove, a macro, a function
pointer) does not change the symbol.

What it does not refuse, by rule: the C library's functions that are not listed (reading
the clock, sleeping, memory); Qt's file classes and platform/'s file functions outside
views/ and ui/; reading a file's status (QFileInfo) anywhere; and a call that reaches the
system through another library than the C library, the C++ standard library and Qt.
"""
import re
import sys

import symbols as nm

DENIED = set(
    """
    open open64 openat openat64 creat creat64 close
    read pread pread64 readv write pwrite pwrite64 writev
    unlink unlinkat rename renameat renameat2 remove link linkat symlink symlinkat readlink readlinkat
    truncate ftruncate ftruncate64 fsync fdatasync fallocate fallocate64 posix_fallocate posix_fallocate64
    chmod fchmod fchmodat chown fchown lchown fchownat rmdir mkdir mkdirat
    mkdtemp mkstemp mkstemp64 mkostemp mkstemps mkstemps64 mkostemps
    stat stat64 lstat lstat64 fstat fstat64 fstatat fstatat64 __xstat __lxstat __fxstat __xstat64 __lxstat64
    __fxstat64 __fxstatat statx access faccessat
    opendir fdopendir readdir readdir64 readdir_r closedir scandir
    inotify_init inotify_init1 inotify_add_watch inotify_rm_watch
    socket socketpair connect poll ppoll select pselect accept accept4 bind listen shutdown
    send sendto sendmsg recv recvfrom recvmsg setsockopt getsockopt getsockname getpeername
    epoll_create epoll_create1 epoll_ctl epoll_wait epoll_pwait epoll_pwait2
    getaddrinfo freeaddrinfo gethostbyname gethostbyname_r getnameinfo getifaddrs freeifaddrs
    dup dup2 dup3 fcntl fcntl64 ioctl pipe pipe2 chdir syscall
    system popen fork vfork daemon execv execve execveat fexecve execvp execvpe execl execlp execle
    posix_spawn posix_spawnp kill
    fopen fopen64 freopen tmpfile tmpnam fdopen
    mmap mmap64 mremap munmap shm_open shm_unlink sendfile sendfile64 splice copy_file_range
    utime utimes utimensat futimens futimesat lutimes mkfifo mkfifoat mknod mknodat
    pthread_create thrd_create clone clone3 timer_create wait waitpid wait4 waitid
    dlopen dlmopen dlsym dlvsym
    """.split()
)

# Demangled names, matched from their start: members of the standard library and Qt that
# change files, start threads or programs, load libraries, or hand an address to the
# desktop.
DENIED_CXX = [
    re.compile(p)
    for p in (
        r"std::filesystem::(__cxx11::)?(remove|remove_all|rename|create_directory|create_directories|"
        r"create_symlink|create_directory_symlink|create_hard_link|copy|copy_file|copy_symlink|resize_file|"
        r"permissions)\(",
        r"std::filesystem::(__cxx11::)?last_write_time\([^,]*, ",
        r"std::(__cxx11::)?basic_(o|i)?fstream<",
        r"std::basic_filebuf<.*>::open\(",
        r"std::thread::_M_start_thread\(",
        r"QProcess::",
        r"QThread::(start|create)",
        r"QThreadPool::(start|tryStart)",
        r"QLibrary::",
        r"QDesktopServices::",
    )
]

# Names with one place that may use them: the object CMake builds from that source (kept
# out of the kit's unity batches for this), "<target>.dir/<source below the target>.o".
ONE_PLACE = {
    "QDesktopServices::": "/tesmora_kit.dir/core/System.cpp.o",
}

# In views/ and ui/ only: files opened, written, moved or removed.
SCREENS_DENIED_CXX = [
    re.compile(p)
    for p in (
        r"QFile::(QFile|open|remove|rename|copy|link|resize|setPermissions|moveToTrash)\(",
        r"QFileDevice::(resize|setPermissions|setFileTime)\(",
        r"QDir::(mkdir|mkpath|rmdir|rmpath|remove|rename|removeRecursively)\(",
        r"(QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile)::",
        r"(QImage|QPixmap|QPicture)::save\(QString const&",
        r"QImageWriter::",
        r"QSettings::(setValue|remove|sync|clear)\(",
        r"platform::(writeFileAtomic|writeTextAtomic|removeAtomicWriteLeftovers|keepAside|makePrivateFolder|"
        r"removeTreeNoFollow|removeEntry|renameFile|makeFolders|copyPath|movePath|deleteFolder|deletePath)\(",
        r"kit::File::(createDirectory|copyTo|moveTo|moveToAsync|deleteFile|deleteDirectory|deleteDirectoryAsync)\(",
        r"kit::FileStream::(open|openAsync|writeUTFBytes|writeBytes)\(",
    )
]


def denied_c(name):
    """Whether a C symbol is on the list, in its own name or a fortified form (__poll_chk, __open_2)."""
    if name in DENIED:
        return True
    fortified = re.match(r"^__(\w+?)(_chk|_2)$", name)
    return bool(fortified) and fortified.group(1) in DENIED


def refused(path, screen):
    """The names path uses against the lists, as reported."""
    names = sorted({name for _, name in nm.read(path, undefined_only=True)})
    found = [name for name in names if denied_c(name)]
    patterns = DENIED_CXX + (SCREENS_DENIED_CXX if screen else [])
    for name in nm.demangle(names):
        # A class's tables name it too: an inlined constructor leaves only its vtable behind.
        member = re.sub(r"^((construction )?vtable|VTT|typeinfo( name)?) for ", "", name)
        hit = next((p for p in patterns if p.match(member)), None)
        if hit is None:
            continue
        place = next((where for prefix, where in ONE_PLACE.items() if hit.pattern.startswith(prefix)), None)
        if place is None or not path.endswith(place):
            found.append(name)
    return found


def main(argv):
    files, screen = [], False
    for a in argv:
        if a == "--screens":
            screen = True
        elif not a.endswith((".pch", ".gch")):  # a target's objects list its precompiled header too
            files.append((a, screen))
    if not files:
        print(__doc__.splitlines()[3].strip())
        return 2
    faults = []
    for path, screen in files:
        found = refused(path, screen)
        if found:
            faults.append(f"  {path}:" + "".join(f"\n    {name}" for name in found))
    if faults:
        print("Direct system calls, threads or programs started, or files changed by a screen"
              " (move them to platform/, or behind the store or a service):")
        print("\n".join(faults))
        return 1
    print(f"{len(files)} file(s): no direct system call, and no file changed by a screen")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
