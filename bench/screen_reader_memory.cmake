if(NOT PARLAN_BUILD_PROGRAMS)
    return()
endif()
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
# The desktop program's memory over many conjugations while a screen reader's client reads each
# page through the accessibility bus (needs dbus-daemon and at-spi2-core, and a display).
add_executable(bench_screen_reader_memory ${CMAKE_CURRENT_LIST_DIR}/bench_screen_reader_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_support.cpp)
parlan_target_defaults(bench_screen_reader_memory)
target_link_libraries(bench_screen_reader_memory PRIVATE freeparlan_app parlan_bench_program_support Qt6::Test Qt6::DBus
    benchmark::benchmark)
target_compile_definitions(bench_screen_reader_memory PRIVATE
    PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_screen_reader_memory freeparlan lexmon5xml lexmon5qpm parlanreg)
