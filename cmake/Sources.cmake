# Which files of platform/, kit/ and src/ the build compiles, and into which tier of src/.
#
# src/tiers.json is the one list of the tiers and of the suffixes the layers may hold; the
# layer checks (tests/layering/) read the same file. Every file below a layer's folder is
# looked at, not only those of the expected suffixes: a file of another suffix (a ".hpp"
# header, a ".cc" source) or a file of src/ in a folder of no tier stops the configure, since
# it would otherwise be neither built nor checked.
#
# Run alone, it checks a tree and prints each file's tier of src/ (the layer checks' plants):
#   cmake -DTESMORA_TREE=<folder with platform/, kit/, src/> -P cmake/Sources.cmake

set(TESMORA_TIERS_FILE ${CMAKE_CURRENT_LIST_DIR}/../src/tiers.json)

# Reads the tiers: TESMORA_TIERS (names, highest first), TESMORA_TIER_FOLDER_<name>,
# TESMORA_TIER_SCREENS_<name> (ON for the screens' tiers), and the two suffixes TESMORA_SOURCE_SUFFIX and TESMORA_HEADER_SUFFIX, in the caller's scope.
function(tesmora_read_tiers tiers_file)
    file(READ ${tiers_file} json)
    string(JSON source_suffix GET "${json}" source_suffix)
    string(JSON header_suffix GET "${json}" header_suffix)
    string(JSON count LENGTH "${json}" tiers)
    set(names)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON name GET "${json}" tiers ${i} name)
        string(JSON folder GET "${json}" tiers ${i} folder)
        string(JSON screens ERROR_VARIABLE none GET "${json}" tiers ${i} screens)
        list(APPEND names ${name})
        set(TESMORA_TIER_FOLDER_${name} "${folder}" PARENT_SCOPE)
        set(TESMORA_TIER_SCREENS_${name} "${screens}" PARENT_SCOPE)
    endforeach()
    set(TESMORA_TIERS ${names} PARENT_SCOPE)
    set(TESMORA_SOURCE_SUFFIX ${source_suffix} PARENT_SCOPE)
    set(TESMORA_HEADER_SUFFIX ${header_suffix} PARENT_SCOPE)
endfunction()

# Every file below folder (dot-files such as an editor's swap file aside) into out; a file of
# a suffix the build does not take stops the configure.
function(tesmora_layer_files out folder)
    # A file added later configures the build again (script mode, the plants', has no build).
    set(again CONFIGURE_DEPENDS)
    if(CMAKE_SCRIPT_MODE_FILE)
        set(again)
    endif()
    file(GLOB_RECURSE found LIST_DIRECTORIES false ${again} ${folder}/*)
    set(kept)
    set(refused)
    foreach(path IN LISTS found)
        file(RELATIVE_PATH rel ${folder} ${path})
        get_filename_component(name ${path} NAME)
        if(name MATCHES "^\\." OR rel STREQUAL "CMakeLists.txt" OR rel STREQUAL "tiers.json")
            continue()
        endif()
        if(name MATCHES "\\${TESMORA_SOURCE_SUFFIX}$" OR name MATCHES "\\${TESMORA_HEADER_SUFFIX}$")
            list(APPEND kept ${path})
        else()
            list(APPEND refused ${path})
        endif()
    endforeach()
    if(refused)
        list(JOIN refused "\n  " named)
        message(FATAL_ERROR "Files the build does not take (sources end in ${TESMORA_SOURCE_SUFFIX}, headers in "
                            "${TESMORA_HEADER_SUFFIX}; anything else would be neither built nor checked):\n  ${named}")
    endif()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

# The tier of a file of src/, given by its path below src/; stops the configure for a file in
# a folder of no tier.
function(tesmora_tier_of out rel)
    get_filename_component(folder ${rel} DIRECTORY)
    set(best)
    set(best_length -1)
    foreach(tier IN LISTS TESMORA_TIERS)
        set(holder "${TESMORA_TIER_FOLDER_${tier}}")
        string(LENGTH "${holder}" length)
        if((holder STREQUAL "" AND folder STREQUAL "") OR
           (NOT holder STREQUAL "" AND (folder STREQUAL holder OR folder MATCHES "^${holder}/")))
            if(length GREATER best_length)
                set(best ${tier})
                set(best_length ${length})
            endif()
        endif()
    endforeach()
    if(NOT best)
        message(FATAL_ERROR "src/${rel} lies in a folder of no tier: name its folder in src/tiers.json")
    endif()
    set(${out} ${best} PARENT_SCOPE)
endfunction()

tesmora_read_tiers(${TESMORA_TIERS_FILE})

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT TESMORA_TREE)
        message(FATAL_ERROR "usage: cmake -DTESMORA_TREE=<folder> -P cmake/Sources.cmake")
    endif()
    foreach(layer platform kit src)
        tesmora_layer_files(files ${TESMORA_TREE}/${layer})
        if(layer STREQUAL "src")
            foreach(path IN LISTS files)
                file(RELATIVE_PATH rel ${TESMORA_TREE}/src ${path})
                tesmora_tier_of(tier ${rel})
                message("${tier} src/${rel}")
            endforeach()
        endif()
    endforeach()
endif()
