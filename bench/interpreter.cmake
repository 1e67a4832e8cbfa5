# Conjugating every tense of every word of a generated definition, with the plain interpreter
# of the test tree for comparison; and the tense tables of the walk's French-like definition.
parlan_bench(bench_conjugate
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/bench_conjugate.cpp
        ${CMAKE_CURRENT_LIST_DIR}/french_like_definition.cpp
        ${PROJECT_SOURCE_DIR}/tests/engine/xml/interpreter_reference.cpp
    LIBS lexmon_xml_interpreter parlan_files)
target_include_directories(bench_conjugate PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/xml)
