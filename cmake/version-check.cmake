# Refuses to configure when a file that states the library's version
# differs from the project version (project() in the top CMakeLists.txt):
# a release changes that number and these files together.
function(velmora_expect_version file regex expected)
    file(READ "${CMAKE_SOURCE_DIR}/${file}" text)
    string(REGEX MATCH "${regex}" match "${text}")
    if(NOT match OR NOT CMAKE_MATCH_1 STREQUAL "${expected}")
        message(FATAL_ERROR "${file} says '${match}' where ${expected} belongs (the project version is "
                            "${PROJECT_VERSION}, project() in CMakeLists.txt): change them together")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${file}")
endfunction()

set(header Velmora/include/velmora.h)
velmora_expect_version(${header} "#define VELMORA_VERSION_MAJOR ([0-9]+)" ${PROJECT_VERSION_MAJOR})
velmora_expect_version(${header} "#define VELMORA_VERSION_MINOR ([0-9]+)" ${PROJECT_VERSION_MINOR})
velmora_expect_version(${header} "#define VELMORA_VERSION_PATCH ([0-9]+)" ${PROJECT_VERSION_PATCH})
velmora_expect_version(${header} "#define VELMORA_VERSION_STRING \"([0-9.]+)\"" ${PROJECT_VERSION})
velmora_expect_version(bindings/python/pyproject.toml "\nversion = \"([0-9.]+)\"" ${PROJECT_VERSION})
velmora_expect_version(bindings/javascript/package.json "\n  \"version\": \"([0-9.]+)\"" ${PROJECT_VERSION})
velmora_expect_version(bindings/javascript/package-lock.json "\n  \"version\": \"([0-9.]+)\"" ${PROJECT_VERSION})
velmora_expect_version(bindings/csharp/Velmora.nuspec "<version>([0-9.]+)</version>" ${PROJECT_VERSION})
velmora_expect_version(bindings/csharp/Velmora.csproj "<Version>([0-9.]+)</Version>" ${PROJECT_VERSION})
