# Conjugating every tense of every word of a generated definition, with the plain interpreter
# of the test tree for comparison.
parlan_bench(bench_conjugate
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/bench_conjugate.cpp
        ${PROJECT_SOURCE_DIR}/tests/engine/xml/interpreter_reference.cpp
    LIBS lexmon_xml_interpreter)
target_include_directories(bench_conjugate PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/xml)
