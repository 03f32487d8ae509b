# The developer tool it runs.
add_dependencies(${exe} kelmorvane-devtool)
