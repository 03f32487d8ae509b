# The loading test runs the game's loading tasks on the generated asset tree.
add_dependencies(${exe} kelmorvane_assets)
target_compile_definitions(${exe} PRIVATE KELMORVANE_GENERATED_ASSETS="${KELMORVANE_ASSETS_OUTPUT}")
