# The window test drives the client's window through X directly and counts
# its presented frames through the damage they do to the window.
# The libraries are looked up directly: CMake's FindX11 compiles a dozen probes at every configure.
find_library(KELMORVANE_X11_LIBRARY X11 REQUIRED)
find_library(KELMORVANE_XDAMAGE_LIBRARY Xdamage)
if(NOT KELMORVANE_XDAMAGE_LIBRARY)
  message(FATAL_ERROR "libXdamage is missing (scripts/install-deps installs it)")
endif()
target_link_libraries(${exe} PRIVATE ${KELMORVANE_X11_LIBRARY} ${KELMORVANE_XDAMAGE_LIBRARY})
# The client program it starts, and the generated asset tree that loads.
add_dependencies(${exe} kelmorvane-client kelmorvane_assets)
# Hundreds of frames of a client built with the sanitizers, on a software device.
set(test_timeout 480)
