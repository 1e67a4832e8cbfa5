# Automation arguments: VARIANTs arrive from any client, by value or by reference.
parlan_fuzz(fuzz_variant
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_variant.cpp
    LIBS parlan_ole_server)
