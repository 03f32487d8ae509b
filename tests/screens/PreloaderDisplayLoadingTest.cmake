# The loading test runs the game's loading tasks on the generated asset tree.
add_dependencies(${exe} kelmorvane_assets)
