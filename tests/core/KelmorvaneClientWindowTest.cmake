# The window test drives the client's window through X directly.
find_package(X11 REQUIRED)
target_link_libraries(${exe} PRIVATE X11::X11)
# The client it starts loads the generated asset tree.
add_dependencies(${exe} kelmorvane_assets)
