# The window test drives the client's window through X directly and counts
# its presented frames through the damage they do to the window.
find_package(X11 REQUIRED)
if(NOT X11_Xdamage_FOUND)
  message(FATAL_ERROR "libXdamage is missing (scripts/install-deps installs it)")
endif()
target_link_libraries(${exe} PRIVATE X11::X11 X11::Xdamage)
# The client it starts loads the generated asset tree.
add_dependencies(${exe} kelmorvane_assets)
# Hundreds of frames of a client built with the sanitizers, on a software device.
set(test_timeout 480)
