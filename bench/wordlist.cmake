# The word list over the XML engine in process: fill to first paint, keystrokes, sorting.
add_executable(bench_wordlist ${CMAKE_CURRENT_LIST_DIR}/bench_wordlist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/generated_definition.cpp)
parlan_target_defaults(bench_wordlist)
target_link_libraries(bench_wordlist PRIVATE freeparlan_wordlist lexmon_model_xml Qt6::Widgets
    benchmark::benchmark)
# The engine headers use the word "slots", which Qt takes for a keyword otherwise.
target_compile_definitions(bench_wordlist PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QT_NO_KEYWORDS)
