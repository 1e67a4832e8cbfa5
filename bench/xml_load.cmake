# Loading an XML language definition: open, select the language and the part of speech.
parlan_bench(bench_xml_load
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_xml_load.cpp
    LIBS lexmon_xml_loader)
