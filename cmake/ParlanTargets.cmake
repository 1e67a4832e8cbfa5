# Shared compile settings: every target of the project calls parlan_target_defaults on itself.

if(PARLAN_SANITIZE)
    # Any report ends the test that caused it, so a green run means a clean one.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(PARLAN_FUZZ)
    # Every library is instrumented for coverage so the fuzzers see into it; only the fuzz
    # executables link the libFuzzer driver.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# lld links the test and benchmark programs (Qt and debug information in each) several times
# faster than the default linker; a compiler that cannot use it keeps its own. PARLAN_LINKER
# names another (mold, gold) or "default".
set(PARLAN_LINKER lld CACHE STRING "Linker the compiler driver is told to use (-fuse-ld), or default")
if(NOT PARLAN_LINKER STREQUAL "default")
    include(CheckLinkerFlag)
    string(MAKE_C_IDENTIFIER "PARLAN_HAVE_LINKER_${PARLAN_LINKER}" have_linker)
    check_linker_flag(CXX "-fuse-ld=${PARLAN_LINKER}" ${have_linker})
    if(${have_linker})
        add_link_options("-fuse-ld=${PARLAN_LINKER}")
    else()
        message(STATUS "Linker ${PARLAN_LINKER} not usable here: the compiler's default links")
    endif()
endif()

function(parlan_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
        -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
        -Wimplicit-fallthrough)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
    endif()
endfunction()

# parlan_test(name SOURCES ... LIBS ...): one GoogleTest executable registered with CTest, linked
# with the shared test support (scratch folders and environment). A test program is named
# test_<folder>[_<topic>], its folder below tests/ with "_" for "/" (test_platform_xml_dom for
# tests/platform/xml/dom.cmake): bin/test_* lists the test programs apart from bench_* and fuzz_*,
# and a program's name says where its sources are. SLOW_TESTS takes gtest filter patterns
# ("Suite.*", "*.Case"): the cases they match carry the CTest label "slow" (over about five
# seconds each), which `ctest -LE slow` leaves out of the quick loop.
function(parlan_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SLOW_TESTS" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" prefix "test_${folder}")
    if(NOT name MATCHES "^${prefix}(_[a-z0-9_]+)?$")
        message(FATAL_ERROR "The test program ${name} in tests/${folder} is named ${prefix} or "
            "${prefix}_<topic>.")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    parlan_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} parlan_test_support GTest::gtest GTest::gtest_main
        GTest::gmock)
    set(properties TIMEOUT 300 ENVIRONMENT "PARLAN_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(ARG_SLOW_TESTS)
        list(JOIN ARG_SLOW_TESTS ":" slow)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${slow}"
            PROPERTIES ${properties})
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${slow}"
            PROPERTIES ${properties} LABELS slow)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    endif()
endfunction()

# parlan_bench(name SOURCES ... LIBS ...): one Google Benchmark program.
function(parlan_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    parlan_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# parlan_fuzz(name SOURCES ... LIBS ...): one libFuzzer target.
function(parlan_fuzz name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY PARLAN_FUZZ_TARGETS ${name})
endfunction()
