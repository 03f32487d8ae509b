# The inventory window test sends X pointer and key events to its own window.
find_package(X11 REQUIRED)
target_link_libraries(${exe} PRIVATE X11::X11)
# Its fonts and icons come from the generated asset tree.
add_dependencies(${exe} kelmorvane_assets)
