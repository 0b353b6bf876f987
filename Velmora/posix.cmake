# The POSIX transport: ports, USB printers and sockets behind transport.h.
add_library(velmora_posix_transport STATIC
    posix/device.cpp
    posix/serial.cpp
    posix/parallel.cpp
    posix/usb.cpp
    posix/tcp.cpp
    posix/io.cpp
    posix/queue.cpp
    posix/print_server.cpp
    posix/listing.cpp
    posix/cups_runtime.cpp
    transport/handles.cpp
    transport/print_queue.cpp
    transport/document.cpp)
target_include_directories(velmora_posix_transport PUBLIC transport posix)
target_link_libraries(velmora_posix_transport PUBLIC velmora_core)
# Print queues and their list: the CUPS client library, loaded when a queue
# is opened or listed (posix/cups_runtime.cpp); only its header is needed
# to build.
find_package(Cups REQUIRED)
target_include_directories(velmora_posix_transport PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(velmora_posix_transport PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(velmora_posix_transport PROPERTIES POSITION_INDEPENDENT_CODE ON)

# libvelmora.so: the portable exports over the POSIX transport, the same C
# API as Velmora.dll (velmora.h).  Only the names of the export definition
# are visible; everything else of the archives stays inside.
if(NOT TARGET velmora_exports)
    return()
endif()
include(GNUInstallDirs)
set_target_properties(velmora_core velmora_exports PROPERTIES POSITION_INDEPENDENT_CODE ON)

set(VELMORA_DEF_SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/velmora.def")
file(STRINGS "${VELMORA_DEF_SOURCE}" def_lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*@[0-9]+[ \t]+@[0-9]+")
set(export_names "")
foreach(line IN LISTS def_lines)
    string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*" name "${line}")
    string(APPEND export_names "        ${name};\n")
endforeach()
set(VELMORA_VERSION_SCRIPT "${CMAKE_CURRENT_BINARY_DIR}/libvelmora.map")
file(GENERATE OUTPUT "${VELMORA_VERSION_SCRIPT}" CONTENT "{\n    global:\n${export_names}    local: *;\n};\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VELMORA_DEF_SOURCE}")

# The library's code is all in the archives; the target needs a source.
set(VELMORA_EMPTY_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/libvelmora-empty.cpp")
file(GENERATE OUTPUT "${VELMORA_EMPTY_SOURCE}" CONTENT "// libvelmora.so: everything comes from the archives.\n")

add_library(velmora_shared SHARED "${VELMORA_EMPTY_SOURCE}")
add_library(Velmora::velmora ALIAS velmora_shared)
target_include_directories(velmora_shared PUBLIC
    "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>" "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
target_link_libraries(velmora_shared PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,velmora_exports>" velmora_core velmora_posix_transport)
target_link_options(velmora_shared PRIVATE "LINKER:--version-script=${VELMORA_VERSION_SCRIPT}")
if(NOT VELMORA_SANITIZE)
    # A sanitized library leaves the sanitizers' run-time to the program.
    target_link_options(velmora_shared PRIVATE "LINKER:--no-undefined")
endif()
set_target_properties(velmora_shared PROPERTIES
    OUTPUT_NAME velmora
    EXPORT_NAME velmora
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS "${VELMORA_VERSION_SCRIPT}")

# Installing: the header, the library, a CMake package (find_package(Velmora),
# target Velmora::velmora) and velmora.pc.  Only a build without
# sanitizers is installed: a sanitized library needs sanitized programs.
if(VELMORA_SANITIZE)
    message(STATUS "libvelmora.so is built with sanitizers here and is not installed; "
                   "install from a build without them (cmake --workflow --preset linux)")
    return()
endif()
include(CMakePackageConfigHelpers)
# Components (the Debian packages, packaging/debian.cmake): the library
# is the run time, everything a build needs the development files.
install(TARGETS velmora_shared EXPORT VelmoraTargets
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime NAMELINK_COMPONENT development
    INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES include/velmora.h DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development)
set(VELMORA_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Velmora")
install(EXPORT VelmoraTargets NAMESPACE Velmora:: DESTINATION "${VELMORA_CMAKE_DIR}" COMPONENT development)
configure_package_config_file(posix/VelmoraConfig.cmake.in "${CMAKE_CURRENT_BINARY_DIR}/VelmoraConfig.cmake"
    INSTALL_DESTINATION "${VELMORA_CMAKE_DIR}")
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/VelmoraConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/VelmoraConfig.cmake" "${CMAKE_CURRENT_BINARY_DIR}/VelmoraConfigVersion.cmake"
    DESTINATION "${VELMORA_CMAKE_DIR}" COMPONENT development)
# velmora.pc finds the prefix from its own place, so the tree can be moved.
set(VELMORA_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH VELMORA_PC_TO_PREFIX "/prefix/${VELMORA_PKGCONFIG_DIR}" "/prefix")
configure_file(posix/velmora.pc.in "${CMAKE_CURRENT_BINARY_DIR}/velmora.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/velmora.pc" DESTINATION "${VELMORA_PKGCONFIG_DIR}" COMPONENT development)
