include(CheckLinkerFlag)

# ---------------------------------------------------------------------------------------------
# Build speed. The test build links some forty executables (many more as the app grows), so the
# linker, the library kind and the headers every file parses dominate a clean build.

# mold links the test executables several times faster than ld.bfd; the default linker remains
# the fall-back where mold is not installed.
option(KV_USE_MOLD "Link with mold when it is installed" ON)
if(KV_USE_MOLD AND NOT APPLE)
    find_program(KV_MOLD_PROGRAM mold)
    if(KV_MOLD_PROGRAM)
        check_linker_flag(CXX "-fuse-ld=mold" KV_LINKER_ACCEPTS_MOLD)
        if(KV_LINKER_ACCEPTS_MOLD)
            add_link_options(-fuse-ld=mold)
        endif()
    endif()
endif()

# In the test build the kits and AppCore are shared libraries: each test then links against a few
# .so files instead of re-linking every static archive (with sanitizers) into every executable.
# The build tree's RPATH lets tests and the app run from where they were built.
option(KV_SHARED_LIBS "Build the kits and AppCore as shared libraries" ${KV_SANITIZE})
if(KV_SHARED_LIBS)
    set(KV_LIBRARY_TYPE SHARED)
    # A changed .cpp inside a library relinks only that library: executables load it at run time,
    # so they need no relink (a file that uses a changed declaration is recompiled and relinked).
    set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
else()
    set(KV_LIBRARY_TYPE STATIC)
endif()

# Precompiled headers: the heavy, stable third-party headers most files include, compiled once
# into one PCH that every library and test reuses (REUSE_FROM). Qt gives every target -fPIC, so
# libraries and tests share the flags a PCH must match. QtTest stays out: its headers read
# QT_TESTCASE_SOURCEDIR, which differs per test folder and would make the PCH unusable there.
# -Winvalid-pch reports a target whose flags made the PCH unusable (it then parses the headers).
option(KV_USE_PCH "Precompile the common Qt, QCoro and Boost headers" ON)
set(KV_PCH_HEADERS
    <algorithm> <cmath> <functional> <memory> <optional> <stop_token> <utility>
    <QByteArray> <QCoreApplication> <QDateTime> <QHash> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QJsonValue> <QList> <QMap> <QObject> <QPointer> <QRegularExpression>
    <QSettings> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
    <QColor> <QEvent> <QPainter> <QPainterPath>
    <QApplication> <QHBoxLayout> <QLabel> <QPushButton> <QVBoxLayout> <QWidget>
    <QNetworkAccessManager> <QNetworkReply>
    <QCoroTask> <boost/describe.hpp> <boost/mp11.hpp>)

if(KV_USE_PCH)
    add_compile_options(-Winvalid-pch)
    # ccache caches files built with a PCH only with this sloppiness (its manual: "Precompiled
    # headers"); our sources use no __DATE__/__TIME__.
    if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
        set(kv_sloppiness "pch_defines,time_macros")
        if(DEFINED ENV{CCACHE_SLOPPINESS})
            string(PREPEND kv_sloppiness "$ENV{CCACHE_SLOPPINESS},")
        endif()
        set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_SLOPPINESS=${kv_sloppiness}" ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
    # An object library that only builds the PCH, with the Qt modules (and so the definitions)
    # the kits see.
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/KvPch.cpp CONTENT "// Builds the shared precompiled header.\n")
    add_library(KvPch OBJECT ${CMAKE_BINARY_DIR}/pch/KvPch.cpp)
    set_target_properties(KvPch PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_link_libraries(KvPch PRIVATE
        Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Concurrent Qt6::NetworkAuth
        Qt6::Multimedia Qt6::TextToSpeech Qt6::Pdf Qt6::WebEngineWidgets
        QCoro6::Core QCoro6::Network qt6keychain Boost::headers)
    if(LINUX)
        target_link_libraries(KvPch PRIVATE Qt6::DBus)
    endif()
    target_precompile_headers(KvPch PRIVATE ${KV_PCH_HEADERS})
endif()

# kv_use_pch(<target>): compile <target> with the shared PCH.
function(kv_use_pch target)
    if(KV_USE_PCH)
        target_precompile_headers(${target} REUSE_FROM KvPch)
    endif()
endfunction()

# Unity build: each library compiles its sources in batches, one translation unit per batch, so
# the headers and the inline code they instantiate are parsed and compiled once per batch instead
# of once per file. Tests stay one file per executable. A batch recompiles whole when one of its
# files changes, so this suits clean builds (CI) more than editing.
option(KV_UNITY "Compile the libraries' sources in unity batches" OFF)
set(KV_UNITY_BATCH_SIZE 8 CACHE STRING "Default number of sources in one unity batch")

# kv_unity(<target> [<batch size>]): compile <target> in unity batches when KV_UNITY is on.
function(kv_unity target)
    if(KV_UNITY)
        set(size ${KV_UNITY_BATCH_SIZE})
        if(ARGC GREATER 1)
            set(size ${ARGV1})
        endif()
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
        # GCC takes a batched source for a header and warns about its anonymous-namespace types.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# ---------------------------------------------------------------------------------------------

# kv_add_library(<target> DIR <folder> [LIBS ...] [NO_PCH])
# Every .cpp/.h under <folder> is part of the library (new files need no CMake edit).
# Files under a "linux/" subfolder build only on Linux. NO_PCH is for a library that links less
# than the shared precompiled header includes (a Core-only library cannot reuse it).
function(kv_add_library target)
    cmake_parse_arguments(ARG "NO_PCH" "DIR" "LIBS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h" "${ARG_DIR}/*.qrc")
    if(NOT LINUX)
        list(FILTER srcs EXCLUDE REGEX "/linux/")
    endif()
    list(FILTER srcs INCLUDE REGEX "\\.(cpp|qrc)$|\\.h$")
    set(cpps ${srcs})
    list(FILTER cpps INCLUDE REGEX "\\.cpp$")
    if(cpps)
        add_library(${target} ${KV_LIBRARY_TYPE} ${srcs})
        target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${ARG_LIBS})
        if(NOT ARG_NO_PCH)
            kv_use_pch(${target})
        endif()
        kv_unity(${target})
    else()
        # Nothing built here yet: a header-only stand-in keeps the dependency graph intact.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    endif()
endfunction()

# Qt's test module compiles each test's absolute source and build folders into it
# (QT_TESTCASE_SOURCEDIR/BUILDDIR), so no two checkouts could share a compiled test in the compiler
# cache. Tests find their fixtures next to the executable instead (see kv_add_tests_in).
get_target_property(kv_test_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER kv_test_defs EXCLUDE REGEX "^QT_TESTCASE_(SOURCE|BUILD)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${kv_test_defs}")

# The longest tests, started first: a fresh clone has no timings of its own yet, and ctest would
# otherwise start them in folder order, leaving one long test running alone at the end.
set(KV_LONG_TESTS
    benchmarks_quick tst_htmlview_engine tst_mnemonicparser tst_dailystudy tst_mnemonicgenerationsheet
    tst_devbackend tst_unreadableanswers tst_rewardsview tst_songgenerationsheet
    tst_universitypicker tst_notificationsview fuzz_mnemonicguide tst_settingsview
    tst_notecardimport tst_content_devbackend)
function(kv_start_long_test_first name)
    list(FIND KV_LONG_TESTS ${name} rank)
    if(rank GREATER_EQUAL 0)
        math(EXPR cost "100 - ${rank}")
        set_tests_properties(${name} PROPERTIES COST ${cost})
    endif()
endfunction()

# kv_add_isolated_test(<name> COMMAND <program> [<argument>...] [WORKING_DIRECTORY <folder>]
#                      [ENVIRONMENT <NAME=value>...])
# A CTest test that runs in folders of its own under <build>/test-homes/<name>: its home, the XDG
# configuration, data, cache, state and runtime folders, emptied before each run by
# cmake/kv-test-home.sh. Settings (QSettings, QStandardPaths' test mode, which lives under the home),
# caches and runtime files of one test never meet another test's, nor those of a run in another
# build folder or clone, nor the user's own. The session bus address names a socket nobody listens
# on, so no test reaches the desktop's bus (its keychain, notifications or media keys); a test that
# needs a bus starts its own (tests/support/PrivateSessionBus).
function(kv_add_isolated_test name)
    cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "COMMAND;ENVIRONMENT" ${ARGN})
    list(POP_FRONT ARG_COMMAND program)
    if(TARGET ${program})
        set(program $<TARGET_FILE:${program}>)
    endif()
    set(home ${CMAKE_BINARY_DIR}/test-homes/${name})
    set(args NAME ${name} COMMAND /bin/sh ${CMAKE_SOURCE_DIR}/cmake/kv-test-home.sh ${home} ${program} ${ARG_COMMAND})
    if(ARG_WORKING_DIRECTORY)
        list(APPEND args WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
    endif()
    add_test(${args})
    list(APPEND ARG_ENVIRONMENT HOME=${home} XDG_CONFIG_HOME=${home}/config XDG_DATA_HOME=${home}/data
        XDG_CACHE_HOME=${home}/cache XDG_STATE_HOME=${home}/state XDG_RUNTIME_DIR=${home}/runtime
        DBUS_SESSION_BUS_ADDRESS=unix:path=${home}/runtime/bus)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# kv_add_test(<name> SOURCES ... [LIBS ...])
# One QtTest executable registered with CTest in folders of its own (kv_add_isolated_test); GUI
# tests run offscreen.
# The bounds are guards against a hung test, not speed checks: a sanitizer build on a machine loaded
# to several times its cores runs the heaviest suites for minutes. QtTest's own watchdog
# (QTEST_FUNCTION_TIMEOUT, 300 s a test function by default) gets KV_TEST_FUNCTION_TIMEOUT, well
# above what the heaviest function takes on a loaded machine; CTest's bound for the whole binary
# stays above it by more than the rest of the longest suite takes, so a hung function ends with
# QtTest naming it rather than with a bare CTest "Timeout".
set(KV_TEST_FUNCTION_TIMEOUT 600)
set(KV_TEST_TIMEOUT 1200)
if(NOT KV_TEST_FUNCTION_TIMEOUT LESS KV_TEST_TIMEOUT)
    message(FATAL_ERROR "A test function's bound must stay below its binary's, or a hang names no function")
endif()
function(kv_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE KvTestSupport ${ARG_LIBS})
    # main() runs the test through tests/support's wrapper, which fails it on painter and layout
    # warnings (see tests/support/WarningsFailTests.cpp).
    target_link_options(${name} PRIVATE "LINKER:--wrap=_ZN5QTest5qExecEP7QObjectiPPc")
    kv_use_pch(${name})
    # The generated moc file of a test is empty or tiny: loading the PCH would cost more than it saves.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    kv_add_isolated_test(${name} COMMAND ${name}
        ENVIRONMENT QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
            "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"
            ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0 UBSAN_OPTIONS=print_stacktrace=1
            KV_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output
            QTEST_FUNCTION_TIMEOUT=${KV_TEST_FUNCTION_TIMEOUT}000)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${KV_TEST_TIMEOUT})
    kv_start_long_test_first(${name})
endfunction()

# kv_add_tests_in(<folder> LIBS ...): one test per tst_*.cpp in the folder.
function(kv_add_tests_in dir)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS "${dir}/tst_*.cpp")
    # QFINDTESTDATA("fixtures/…") looks beside the test executable first.
    foreach(data fixtures golden)
        if(IS_DIRECTORY "${dir}/${data}" AND NOT EXISTS "${CMAKE_CURRENT_BINARY_DIR}/${data}")
            file(CREATE_LINK "${dir}/${data}" "${CMAKE_CURRENT_BINARY_DIR}/${data}" SYMBOLIC)
        endif()
    endforeach()
    foreach(src ${tests})
        get_filename_component(n ${src} NAME_WE)
        kv_add_test(${n} SOURCES ${src} LIBS ${ARG_LIBS})
    endforeach()
endfunction()

# ---------------------------------------------------------------------------------------------

# kv_cache_moc_results(): AUTOMOC of every target in the project runs moc through
# scripts/moc_cache.py, which answers a run it has seen before (same arguments, same files read)
# from a cache shared by every clone. KV_MOC_CACHE=OFF, or no python3, runs moc directly.
option(KV_MOC_CACHE "Keep moc's results in a cache shared by every clone" ON)
# The system's interpreter first: a version manager's shim would cost a shell per moc run.
find_program(KV_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(KV_PYTHON3 python3)
function(kv_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        kv_collect_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()
function(kv_cache_moc_results)
    if(NOT KV_MOC_CACHE)
        return()
    endif()
    get_target_property(moc Qt6::moc LOCATION)
    if(NOT KV_PYTHON3 OR NOT moc)
        return()
    endif()
    set(shim "${CMAKE_BINARY_DIR}/kv-moc")
    file(WRITE "${shim}.in"
        "#!/bin/sh\nexec \"${KV_PYTHON3}\" \"${CMAKE_SOURCE_DIR}/scripts/moc_cache.py\" "
        "--moc \"${moc}\" --root \"${CMAKE_SOURCE_DIR}\" -- \"$@\"\n")
    file(COPY_FILE "${shim}.in" "${shim}" ONLY_IF_DIFFERENT)
    file(CHMOD "${shim}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    kv_collect_targets(${CMAKE_SOURCE_DIR} targets)
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(automoc ${t} AUTOMOC)
        if(automoc)
            set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE "${shim}")
        endif()
    endforeach()
endfunction()
