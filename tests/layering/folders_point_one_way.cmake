# Inside the program, folders point one way: the views build on scripts/ and the store
# (scripts/data) on the records (scripts/vos), never the other way round. All of src/ is
# one library with one include root, so a wrong-way include still compiles; this check is
# what refuses it.
#
#   cmake -DSOURCE_DIR=<the program's src folder> -P folders_point_one_way.cmake
#
# Fails naming every line of a file under a folder of RULES that includes a header from
# the folder it must not reach.
cmake_minimum_required(VERSION 3.25)
# Pairs: the folder (relative to SOURCE_DIR) and the include prefix its files must not use.
set(RULES
    "scripts/" "views/"
    "scripts/vos/" "scripts/data/"
)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "No folder to search: '${SOURCE_DIR}'")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
list(SORT sources)
set(failures "")
set(checked 0)
list(LENGTH RULES rule_items)
math(EXPR last "${rule_items} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET RULES ${i} folder)
    list(GET RULES ${j} forbidden)
    string(REPLACE "/" "\\/" escaped "${forbidden}")
    foreach(source IN LISTS sources)
        string(FIND "${source}" "${folder}" at)
        if(NOT at EQUAL 0)
            continue()
        endif()
        math(EXPR checked "${checked} + 1")
        file(STRINGS "${SOURCE_DIR}/${source}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${escaped}")
        foreach(hit IN LISTS hits)
            string(STRIP "${hit}" hit)
            string(APPEND failures "\n  ${source} (${folder} must not reach ${forbidden}): ${hit}")
        endforeach()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "No file under the folders of the rules in ${SOURCE_DIR}: the rules name folders that are gone")
endif()
if(failures)
    message(FATAL_ERROR "Includes that point the wrong way in ${SOURCE_DIR}:${failures}")
endif()
message(STATUS "${checked} files checked in ${SOURCE_DIR}: every include points the way its folder may")
