# The in-game keys window test sends X key events to its own window.
find_library(KELMORVANE_X11_LIBRARY X11 REQUIRED)
target_link_libraries(${exe} PRIVATE ${KELMORVANE_X11_LIBRARY})
# Its fonts and icons come from the generated asset tree.
add_dependencies(${exe} kelmorvane_assets)
