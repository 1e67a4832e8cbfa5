# Pattern transducer, transliterator and the shared collation.
parlan_bench(bench_transducer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_transducer.cpp
    LIBS lexmon_xml_rules)
parlan_bench(bench_transliterator
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_transliterator.cpp
    LIBS lexmon_xml_rules)
parlan_bench(bench_collation
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_collation.cpp
    LIBS parlan_text)
