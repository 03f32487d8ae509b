# The in-game screen and its frame drawer are client code.
target_link_libraries(kelmorvane-bench-${name} PRIVATE kelmorvane_client)
add_dependencies(kelmorvane-bench-${name} kelmorvane_assets)
target_compile_definitions(kelmorvane-bench-${name} PRIVATE KELMORVANE_GENERATED_ASSETS="${KELMORVANE_ASSETS_OUTPUT}")
