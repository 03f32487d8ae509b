# The server's start-up reads the block shapes from the generated asset tree.
add_dependencies(kelmorvane-bench-${name} kelmorvane_assets)
