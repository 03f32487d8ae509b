# The voxel tree lives on the GPU of a graphics context: client code.
target_link_libraries(kelmorvane-bench-${name} PRIVATE kelmorvane_client)
add_dependencies(kelmorvane-bench-${name} kelmorvane_assets)
