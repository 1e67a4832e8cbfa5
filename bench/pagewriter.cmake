# The verb page of a Spanish verb through the registered XML engine, from setting the word to
# "verb.html" written.
parlan_bench(bench_pagewriter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_pagewriter.cpp
    LIBS freeparlan_pages parlan_text)
target_compile_definitions(bench_pagewriter PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_pagewriter lexmon5xml parlanreg)
