# The client program it starts, and the generated asset tree that loads.
add_dependencies(${exe} kelmorvane-client kelmorvane_assets)
