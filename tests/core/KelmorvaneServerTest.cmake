# The server program it runs.
add_dependencies(${exe} kelmorvane-server)
