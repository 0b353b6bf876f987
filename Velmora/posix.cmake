# The POSIX transport: ports, USB printers and sockets behind transport.h.
add_library(velmora_posix_transport STATIC
    posix/device.cpp
    posix/serial.cpp
    posix/parallel.cpp
    posix/usb.cpp
    posix/tcp.cpp
    posix/io.cpp)
target_include_directories(velmora_posix_transport PUBLIC transport posix)
target_link_libraries(velmora_posix_transport PUBLIC velmora_core)
set_target_properties(velmora_posix_transport PROPERTIES POSITION_INDEPENDENT_CODE ON)
