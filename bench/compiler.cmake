# Compiling a large project source file into a QPM file: time and peak memory.
parlan_bench(bench_compiler
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_compiler.cpp
    LIBS parlan6qpm_compiler)
