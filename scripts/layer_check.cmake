# Keeps the folders depending one way. Run as a test (ctest -R layer_check) or by hand:
#     cmake -DKV_SOURCE_DIR=<checkout> -P scripts/layer_check.cmake
#
# It reads every `#include "…"` line of App/, the libraries, tools/ and the test folders that
# mirror them, and fails, naming file, line and include, when
#   - a folder includes a folder that is not below it in the order here (so libraries never include
#     App/, and no two folders include each other);
#   - anything but App/main.cpp includes App/Shell (the shell composes the window; nothing builds on it);
#   - the folders' includes form a cycle;
#   - a folder with includes is missing from the order.
# tests/X may include what X may include, X itself and tests/support; the few tests that drive
# one folder's code through another's are listed below by name. The fuzzers (tests/fuzz) and
# benchmarks/ drive code from every folder and are not checked.
#
# The order, lowest first. A folder may include only folders on lower rows; folders on one row
# may not include each other.
cmake_minimum_required(VERSION 3.25)

set(kv_layers
    "Platform"
    "NetworkKit DesignKit StudyKit MnemonicKit"
    "AuthKit PushKit"
    "App/Core App/desktop tools tests/support"
    "App/Text"
    "App/Flashcards App/Quiz App/Mnemonics"
    "App/Reading"
    "App/Library App/Rewards"
    "App/Planning"
    "App/Profile"
    "App/Shell"
    "App/main.cpp"
)
# Tests that may also include one folder above the one they mirror: "<test file> <folder>".
set(kv_test_exceptions
    # Opening a notification changes the root shell's section; leaving the screen refreshes its badge.
    "tests/App/Rewards/tst_notificationsview.cpp App/Shell"
    # The generation sheet as the Rewards follow-up opens it.
    "tests/App/Mnemonics/tst_mnemonicgenerationsheet.cpp App/Rewards"
    # The desktop media controls driven by the app's audio session coordinator.
    "tests/Platform/NowPlaying/linux/tst_mpris.cpp App/Reading"
)
set(kv_libraries Platform NetworkKit DesignKit StudyKit MnemonicKit AuthKit PushKit)
set(kv_scanned App tools tests ${kv_libraries})

if(NOT KV_SOURCE_DIR)
    get_filename_component(KV_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# rank_<folder> = row number.
set(rank 0)
foreach(row IN LISTS kv_layers)
    string(REPLACE " " ";" folders "${row}")
    foreach(f IN LISTS folders)
        set("rank_${f}" ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
endforeach()

# The folder a repository path belongs to: App/<area>, App/main.cpp, tests/support, or its top
# folder (a library, tools). Tests are named by the folder they mirror: tests/App/Quiz -> App/Quiz.
function(kv_folder_of path out_folder out_is_test)
    set(is_test FALSE)
    if(path MATCHES "^tests/support/")
        set(${out_folder} "tests/support" PARENT_SCOPE)
        set(${out_is_test} FALSE PARENT_SCOPE)
        return()
    endif()
    if(path MATCHES "^tests/(.*)$")
        set(path "${CMAKE_MATCH_1}")
        set(is_test TRUE)
    endif()
    if(path STREQUAL "App/main.cpp")
        set(folder "App/main.cpp")
    elseif(path MATCHES "^(App/[^/]+)/")
        set(folder "${CMAKE_MATCH_1}")
    elseif(path MATCHES "^([^/]+)/")
        set(folder "${CMAKE_MATCH_1}")
    else()
        set(folder "")
    endif()
    set(${out_folder} "${folder}" PARENT_SCOPE)
    set(${out_is_test} ${is_test} PARENT_SCOPE)
endfunction()

# The folder an include names, or "" for a local header (same folder, generated .moc, …).
set(kv_top_folders App tools ${kv_libraries})
function(kv_folder_of_include inc out_folder)
    set(folder "")
    if(inc MATCHES "^support/")
        set(folder "tests/support")
    elseif(inc MATCHES "^([^/]+)/")
        if(CMAKE_MATCH_1 IN_LIST kv_top_folders)
            kv_folder_of("${inc}" folder is_test)
        endif()
    endif()
    set(${out_folder} "${folder}" PARENT_SCOPE)
endfunction()

set(kv_violations "")
set(kv_nodes "")
set(files "")
foreach(top IN LISTS kv_scanned)
    file(GLOB_RECURSE found RELATIVE "${KV_SOURCE_DIR}" "${KV_SOURCE_DIR}/${top}/*.h" "${KV_SOURCE_DIR}/${top}/*.cpp")
    list(APPEND files ${found})
endforeach()
list(FILTER files EXCLUDE REGEX "^tests/fuzz/")

foreach(file IN LISTS files)
    kv_folder_of("${file}" from is_test)
    file(STRINGS "${KV_SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    set(content "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
        kv_folder_of_include("${inc}" to)
        if(to STREQUAL "" OR to STREQUAL from)
            continue()
        endif()
        set(reason "")
        if(NOT DEFINED "rank_${from}")
            set(reason "folder ${from} is not in the order (scripts/layer_check.cmake)")
        elseif(NOT DEFINED "rank_${to}")
            set(reason "folder ${to} is not in the order (scripts/layer_check.cmake)")
        elseif(is_test AND to STREQUAL "tests/support")
            # Every test may use the shared helpers.
        elseif(is_test AND "${file} ${to}" IN_LIST kv_test_exceptions)
            # Named above.
        elseif(to STREQUAL "App/Shell" AND NOT from STREQUAL "App/main.cpp")
            set(reason "folder ${from} may not include folder ${to} (only App/main.cpp includes App/Shell)")
        elseif(from IN_LIST kv_libraries AND to MATCHES "^App/")
            set(reason "folder ${from} may not include folder ${to} (libraries never include App/)")
        elseif(NOT ${rank_${to}} LESS ${rank_${from}})
            set(reason "folder ${from} may not include folder ${to}")
        endif()
        if(NOT is_test)
            list(APPEND kv_nodes "${from}" "${to}")
            list(APPEND "edges_${from}" "${to}")
        endif()
        if(reason STREQUAL "")
            continue()
        endif()
        # The line number, found only for an include that breaks the order.
        if(content STREQUAL "")
            file(READ "${KV_SOURCE_DIR}/${file}" content)
        endif()
        string(FIND "${content}" "\"${inc}\"" pos)
        string(SUBSTRING "${content}" 0 ${pos} before)
        string(REGEX MATCHALL "\n" newlines "${before}")
        list(LENGTH newlines n)
        math(EXPR n "${n} + 1")
        list(APPEND kv_violations "${file}:${n}: include \"${inc}\" — ${reason}")
    endforeach()
endforeach()

# No cycle between folders: drop folders whose includes all point at dropped folders until none
# is left; whatever stays is on a cycle or includes one.
list(REMOVE_DUPLICATES kv_nodes)
set(remaining ${kv_nodes})
set(changed TRUE)
while(changed)
    set(changed FALSE)
    foreach(node IN LISTS remaining)
        set(blocked FALSE)
        foreach(to IN LISTS "edges_${node}")
            if(to IN_LIST remaining)
                set(blocked TRUE)
                break()
            endif()
        endforeach()
        if(NOT blocked)
            list(REMOVE_ITEM remaining "${node}")
            set(changed TRUE)
        endif()
    endforeach()
endwhile()
# Then drop those no remaining folder includes: what stays lies on a cycle.
set(changed TRUE)
while(changed)
    set(changed FALSE)
    foreach(node IN LISTS remaining)
        set(included FALSE)
        foreach(from IN LISTS remaining)
            if(node IN_LIST "edges_${from}")
                set(included TRUE)
                break()
            endif()
        endforeach()
        if(NOT included)
            list(REMOVE_ITEM remaining "${node}")
            set(changed TRUE)
        endif()
    endforeach()
endwhile()
if(remaining)
    list(JOIN remaining ", " cycle)
    list(APPEND kv_violations "folders on an include cycle: ${cycle}")
endif()

if(kv_violations)
    foreach(v IN LISTS kv_violations)
        message(NOTICE "${v}")
    endforeach()
    list(LENGTH kv_violations count)
    message(FATAL_ERROR "layer check: ${count} problem(s) with the folder order")
endif()
list(LENGTH files count)
message(STATUS "layer check: ${count} files follow the folder order")
