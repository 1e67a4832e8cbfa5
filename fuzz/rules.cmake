# Pattern transducer and transliterator: both read patterns and tables from language files.
parlan_fuzz(fuzz_transducer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_transducer.cpp
    LIBS lexmon_xml_rules)
parlan_fuzz(fuzz_transliterator
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_transliterator.cpp
    LIBS lexmon_xml_rules)
