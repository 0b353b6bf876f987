# velmora.h states the version to the programs that include it
# (VELMORA_VERSION_MAJOR, _MINOR, _PATCH, _STRING).  The project's version
# is the one place where it is set: a header that says otherwise stops the
# configuration, so no release can ship with the two apart.
set(velmora_header "${CMAKE_CURRENT_LIST_DIR}/../Velmora/include/velmora.h")
file(STRINGS "${velmora_header}" version_lines REGEX "^#define VELMORA_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
set(header_version "")
foreach(part MAJOR MINOR PATCH STRING)
    set(value "")
    foreach(line IN LISTS version_lines)
        if(line MATCHES "^#define VELMORA_VERSION_${part} +\"?([0-9.]+)\"?")
            set(value "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(header_${part} "${value}")
endforeach()
set(want_string "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
if(NOT header_MAJOR STREQUAL "${PROJECT_VERSION_MAJOR}" OR NOT header_MINOR STREQUAL "${PROJECT_VERSION_MINOR}"
   OR NOT header_PATCH STREQUAL "${PROJECT_VERSION_PATCH}" OR NOT header_STRING STREQUAL "${want_string}")
    message(FATAL_ERROR "velmora.h states version ${header_MAJOR}.${header_MINOR}.${header_PATCH} "
                        "(\"${header_STRING}\"), the project ${want_string}: make the VELMORA_VERSION_* "
                        "macros of Velmora/include/velmora.h say ${want_string}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${velmora_header}")
