#What the benchmarks of whole programs share : a scratch home, resident memory of processes.
add_library(parlan_bench_program_support STATIC ${CMAKE_CURRENT_LIST_DIR} /
            program_support.h ${CMAKE_CURRENT_LIST_DIR} / program_support.cpp)
    parlan_target_defaults(parlan_bench_program_support)
        target_include_directories(parlan_bench_program_support PUBLIC ${PROJECT_SOURCE_DIR})
