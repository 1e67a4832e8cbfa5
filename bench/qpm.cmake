# Reading a large QPM file: reader creation and random page reads.
parlan_bench(bench_qpm
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_qpm.cpp
    LIBS lexmon_qpm_reader)
