# The conjugation walk as a whole process against a peer conjugator: the walk client (a separate
# program, not installed), the generated French-like definition it walks, and the benchmark that
# runs both as child processes. The generated definition also serves in-process benchmarks of
# opening a definition and of a word lookup. The definition converted from the peer's own French
# data is walked too, against the peer over the same verbs.
add_library(parlan_bench_dispatch STATIC ${CMAKE_CURRENT_LIST_DIR}/cached_dispatch.cpp)
parlan_target_defaults(parlan_bench_dispatch)
target_include_directories(parlan_bench_dispatch PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parlan_bench_dispatch PUBLIC parlan_ole PRIVATE parlan_text)

add_executable(walk_client ${CMAKE_CURRENT_LIST_DIR}/walk_client.cpp)
parlan_target_defaults(walk_client)
target_link_libraries(walk_client PRIVATE parlan_bench_dispatch parlan_ole parlan_text)

parlan_bench(bench_walk
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/bench_walk.cpp
        ${CMAKE_CURRENT_LIST_DIR}/french_like_definition.cpp
        ${CMAKE_CURRENT_LIST_DIR}/generated_definition.cpp
        ${CMAKE_CURRENT_LIST_DIR}/verbiste_definition.cpp
    LIBS parlan_bench_dispatch parlan_ole parlan_files parlan_text parlan_xml)
target_compile_definitions(bench_walk PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_walk walk_client lexmon5xml parlanreg)
