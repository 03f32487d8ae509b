# The survival worlds the map window test plays are made by the developer
# tool, and one is served by the dedicated server.
add_dependencies(${exe} kelmorvane-devtool kelmorvane-server)
