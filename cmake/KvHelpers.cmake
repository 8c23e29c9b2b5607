# kv_add_library(<target> DIR <folder> [LIBS ...])
# Every .cpp/.h under <folder> is part of the library (new files need no CMake edit).
# Files under a "linux/" subfolder build only on Linux.
function(kv_add_library target)
    cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h" "${ARG_DIR}/*.qrc")
    if(NOT LINUX)
        list(FILTER srcs EXCLUDE REGEX "/linux/")
    endif()
    list(FILTER srcs INCLUDE REGEX "\\.(cpp|qrc)$|\\.h$")
    set(cpps ${srcs})
    list(FILTER cpps INCLUDE REGEX "\\.cpp$")
    if(cpps)
        add_library(${target} STATIC ${srcs})
        target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    else()
        # Nothing built here yet: a header-only stand-in keeps the dependency graph intact.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    endif()
endfunction()

# kv_add_test(<name> SOURCES ... [LIBS ...])
# One QtTest executable registered with CTest; GUI tests run offscreen.
function(kv_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE KvTestSupport ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT 240
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu;ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0;UBSAN_OPTIONS=print_stacktrace=1;KV_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
endfunction()

# kv_add_tests_in(<folder> LIBS ...): one test per tst_*.cpp in the folder.
function(kv_add_tests_in dir)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS "${dir}/tst_*.cpp")
    foreach(src ${tests})
        get_filename_component(n ${src} NAME_WE)
        kv_add_test(${n} SOURCES ${src} LIBS ${ARG_LIBS})
    endforeach()
endfunction()
