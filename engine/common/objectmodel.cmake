# The object model is compiled once per engine build, because the two builds' interfaces differ
# (the type tables and the members one build lacks); everything else a backend does sits behind
# the virtual members of TBaseConjugator, and the backend defines CreateConjugator.
set(LEXMON_COMMON_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BaseConjugator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LexmonTypeLib.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Languages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ObjectModel.cpp
    CACHE INTERNAL "")
set(LEXMON_SERVER_SOURCE ${CMAKE_CURRENT_LIST_DIR}/Server.cpp CACHE INTERNAL "")

# lexmon_engine(<build> <defines> <backend sources...>): the static model library
# lexmon_model_<build>, which tests link, and the server library lexmon5<build>.so.
function(lexmon_engine build defines)
    set(model lexmon_model_${build})
    add_library(${model} STATIC ${LEXMON_COMMON_SOURCES} ${ARGN})
    parlan_target_defaults(${model})
    target_compile_definitions(${model} PUBLIC ${defines})
    target_include_directories(${model} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${model} PUBLIC parlan_ole_server parlan_strings parlan_imaging parlan_text)

    add_library(lexmon5${build} SHARED ${LEXMON_SERVER_SOURCE})
    parlan_target_defaults(lexmon5${build})
    set_target_properties(lexmon5${build} PROPERTIES PREFIX "" OUTPUT_NAME lexmon5${build})
    target_link_libraries(lexmon5${build} PRIVATE ${model})
    # Sanitizer and coverage runtimes come from the program that loads the library.
    if(NOT PARLAN_FUZZ AND NOT PARLAN_SANITIZE)
        target_link_options(lexmon5${build} PRIVATE -Wl,--no-undefined)
    endif()
endfunction()
