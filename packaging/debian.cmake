# The Debian packages of a release, made by CPack from the VELMORA_PACKAGE
# build (the `package` preset; ./kit dist runs it):
#   libvelmora1      the run-time library (libvelmora.so.1) and the udev rule
#                    for printer devices; libcups2 is suggested only: the
#                    library loads it when a print queue is opened or listed
#   libvelmora-dev   velmora.h, the libvelmora.so link, velmora.pc and the
#                    CMake package (find_package(Velmora))
#   velmora-tools    the command-line tool velmora, the virtual printer
#                    velmora-sim and the markup previewer velmora-preview
# Each package's Depends come from its programs' libraries (dpkg-shlibdeps)
# and the versions of the others.
include(GNUInstallDirs)

# The tools' package: every program of this list that the build has.
foreach(tool velmora-sim velmora-preview)
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)
    endif()
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/packaging/udev/60-velmora-printers.rules"
        DESTINATION lib/udev/rules.d COMPONENT runtime)

set(velmora_runtime_package libvelmora${PROJECT_VERSION_MAJOR})
foreach(component_package runtime:${velmora_runtime_package} development:libvelmora-dev tools:velmora-tools)
    string(REPLACE ":" ";" pair "${component_package}")
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}"
            RENAME copyright COMPONENT ${component})
    install(FILES "${PROJECT_SOURCE_DIR}/CHANGELOG.md" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}"
            COMPONENT ${component})
    string(TOUPPER "${component}" upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora project")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Velmora maintainers <maintainers@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmora thermal-printer library")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libvelmora.so.1 of this build, for the programs of velmora-tools.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/Velmora")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "libcups2")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Velmora thermal-printer library\n Drives receipt printers with ESC/POS and label printers with TSPL over\n USB, serial, parallel, TCP and print queues; prints UTF-8 text and PNG,\n JPEG, GIF and BMP pictures.  libcups2 is loaded only to print to or list\n print queues.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${velmora_runtime_package} (= ${PROJECT_VERSION}-1)")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Velmora thermal-printer library: development files\n The header velmora.h, velmora.pc for pkg-config and the CMake package\n (find_package(Velmora), target Velmora::velmora).")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${velmora_runtime_package} (= ${PROJECT_VERSION}-1), fonts-dejavu-core")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "Velmora thermal-printer tools\n velmora lists printers, asks for their status and prints text, pictures\n and raw files from a shell; velmora-sim is a virtual printer that renders\n what it receives to PNG pictures; velmora-preview renders receipt markup\n to PNG pictures.")
include(CPack)
