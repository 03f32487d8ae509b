# The programs this test starts (their paths: support/BuildPaths.h).
add_dependencies(${exe} kelmorvane-server kelmorvane-devtool)
