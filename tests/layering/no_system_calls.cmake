# The program's own sources reach the system only through platform/: a direct POSIX call
# in src/ bypasses the facility that keeps its safety (no links followed, exclusive create,
# owner-only modes, EINTR and short writes, close errors) in one place, tested once.
#
#   cmake -DSOURCE_DIR=<folder to search> -P no_system_calls.cmake
#
# Fails naming every line that calls one of CALLS with the global-scope "::" or includes one
# of HEADERS; a member called close() or read() is not matched.
cmake_minimum_required(VERSION 3.25)
set(CALLS open write read close mkdtemp unlink fsync rename stat mkdir socket shutdown poll accept bind listen)
set(HEADERS unistd\\.h fcntl\\.h poll\\.h sys/ netinet/ arpa/)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "No folder to search: '${SOURCE_DIR}'")
endif()
list(JOIN CALLS "|" calls)
list(JOIN HEADERS "|" headers)
set(pattern "(^|[^A-Za-z0-9_:])::(${calls})[ \t]*\\(|#[ \t]*include[ \t]*<(${headers})")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
list(SORT sources)
set(failures "")
foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" hits REGEX "${pattern}")
    foreach(hit IN LISTS hits)
        string(STRIP "${hit}" hit)
        string(APPEND failures "\n  ${source}: ${hit}")
    endforeach()
endforeach()

list(LENGTH sources count)
if(failures)
    message(FATAL_ERROR "Direct system calls in ${SOURCE_DIR} (move them to platform/):${failures}")
endif()
message(STATUS "${count} files in ${SOURCE_DIR}, no direct system call")
