# The generator test reads the generated tree and runs the generator itself.
add_dependencies(${exe} kelmorvane_assets)
# It reads the tree back with the client's loaders (materials, fonts, sounds).
target_link_libraries(${exe} PRIVATE kelmorvane_client)
