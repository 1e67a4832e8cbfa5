# The conformance client is C on purpose: it can share no header with the engines.
enable_language(C)
add_executable(conformance_client ${CMAKE_CURRENT_LIST_DIR}/conformance_client.c)
target_compile_options(conformance_client PRIVATE -Wall -Wextra)
target_link_libraries(conformance_client PRIVATE parlan_oleaut)
# The runtime library it links is C++; a sanitized build needs the sanitizers' C++ runtime too.
if(PARLAN_SANITIZE)
    set_target_properties(conformance_client PROPERTIES LINKER_LANGUAGE CXX)
endif()

add_library(parlan_engine_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/engine_fixture.cpp)
parlan_target_defaults(parlan_engine_fixture)
target_link_libraries(parlan_engine_fixture PUBLIC parlan_ole GTest::gtest)
add_dependencies(parlan_engine_fixture lexmon5xml lexmon5qpm parlanreg conformance_client)

parlan_test(test_e2e_engine_server
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_server_test.cpp
    LIBS parlan_engine_fixture parlan_registry parlan_text ${CMAKE_DL_LIBS})

parlan_test(test_e2e_qpm_engine
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/qpm_engine_test.cpp
    LIBS parlan_engine_fixture lexmon_qpm_reader parlan_text)
target_compile_definitions(test_e2e_qpm_engine PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
