# The programs this test starts (their paths: support/BuildPaths.h).
add_dependencies(${exe} kelmorvane-server kelmorvane-devtool)
# A server program built with the sanitizers, two clients and small views.
set(test_timeout 600)
