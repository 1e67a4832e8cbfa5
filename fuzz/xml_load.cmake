# Reader of XML language definitions (and, through the pictures, of GIF, JPEG and BMP data).
parlan_fuzz(fuzz_xml_load
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_xml_load.cpp
    LIBS lexmon_xml_loader)
