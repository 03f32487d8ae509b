# The survival world the map window test plays is made by the developer tool.
add_dependencies(${exe} kelmorvane-devtool)
