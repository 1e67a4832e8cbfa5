# The registry files are outside input: whatever a user or a crash leaves there gets read.
parlan_fuzz(fuzz_registry_text
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_registry_text.cpp
    LIBS parlan_registry)
