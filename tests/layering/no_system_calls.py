#!/usr/bin/env python3
"""The program and the kit reach the system only through platform/.

    no_system_calls.py <library or object> ...

A direct call of the C library's system-call wrappers in src/ or kit/ bypasses the one
place that keeps their safety (no links followed, exclusive create, owner-only modes,
EINTR and short writes, close errors, bounded waits), tested once. The compiled code is
asked, not the text: every symbol a library or object leaves undefined (nm) is held
against DENIED, so no spelling (::unlink, unlink, std::remove, a header not on a list, a
macro) gets past. Member functions are mangled and never match.
"""
import os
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
    fopen fopen64 freopen tmpfile tmpnam
    """.split()
)


def undefined(path):
    """The symbols path leaves undefined; a shared library's from its dynamic table."""
    shared = ".so" in path.rsplit("/", 1)[-1]
    run = subprocess.run([os.environ.get("NM") or "nm", "-u", *(["-D"] if shared else []), path], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"nm cannot read {path}: {run.stderr.strip()}")
    out = set()
    for line in run.stdout.splitlines():
        parts = line.split()
        if parts and not line.endswith(":"):
            out.add(parts[-1].split("@")[0])
    return out


def main(paths):
    if not paths:
        print("usage: no_system_calls.py <library or object> ...")
        return 2
    faults = []
    for path in paths:
        called = sorted(undefined(path) & DENIED)
        if called:
            faults.append(f"  {path}: {', '.join(called)}")
    if faults:
        print("Direct system calls (move them to platform/):")
        print("\n".join(faults))
        return 1
    print(f"{len(paths)} file(s): no direct system call")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
