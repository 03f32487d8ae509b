# The developer tool it runs to make a world.
add_dependencies(${exe} kelmorvane-devtool)
