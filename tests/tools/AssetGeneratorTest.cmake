# The generator test reads the generated tree and runs the generator itself.
add_dependencies(${exe} kelmorvane_assets)
target_compile_definitions(${exe} PRIVATE
  KELMORVANE_GENERATED_ASSETS="${KELMORVANE_ASSETS_OUTPUT}"
  KELMORVANE_ASSETS_STAMP="${KELMORVANE_ASSETS_STAMP}"
  KELMORVANE_BUILD_DIR="${CMAKE_BINARY_DIR}"
  KELMORVANE_MAKE_PROGRAM="${CMAKE_MAKE_PROGRAM}"
  KELMORVANE_UNIFONT_HEX="${UNIFONT_HEX}")
# It reads the tree back with the client's loaders (materials, fonts, sounds).
target_link_libraries(${exe} PRIVATE kelmorvane_client)
