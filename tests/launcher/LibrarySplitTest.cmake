# The programs built before this test runs (their paths: support/BuildPaths.h).
add_dependencies(${exe} kelmorvane-server kelmorvane-devtool kelmorvane-client)
