# The graph editor's test starts the client program under Xvfb and drives it through X; it reads the
# client's screenshots and counts frames through the damage they do to the window.
find_library(KELMORVANE_X11_LIBRARY X11 REQUIRED)
find_library(KELMORVANE_XDAMAGE_LIBRARY Xdamage)
if(NOT KELMORVANE_XDAMAGE_LIBRARY)
  message(FATAL_ERROR "libXdamage is missing (scripts/install-deps installs it)")
endif()
target_link_libraries(${exe} PRIVATE ${KELMORVANE_X11_LIBRARY} ${KELMORVANE_XDAMAGE_LIBRARY})
# The client program it starts, and the generated asset tree that loads.
add_dependencies(${exe} kelmorvane-client kelmorvane_assets)
# The client's whole loading, built with the sanitizers, on a software device.
set(test_timeout 480)
