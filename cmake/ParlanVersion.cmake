# The project's version as one generated header: programs link parlan_version and include
# "parlan_version.h" instead of writing the number again.

foreach(part MAJOR MINOR PATCH TWEAK)
    set(PARLAN_VERSION_${part} "${PROJECT_VERSION_${part}}")
    # project(VERSION 7.0.0) leaves the fourth part unset; the programs show four parts.
    if(PARLAN_VERSION_${part} STREQUAL "")
        set(PARLAN_VERSION_${part} 0)
    endif()
endforeach()
set(PARLAN_VERSION_STRING
    "${PARLAN_VERSION_MAJOR}.${PARLAN_VERSION_MINOR}.${PARLAN_VERSION_PATCH}.${PARLAN_VERSION_TWEAK}")

configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
    ${PROJECT_BINARY_DIR}/generated/parlan_version.h @ONLY)

add_library(parlan_version INTERFACE)
target_include_directories(parlan_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
