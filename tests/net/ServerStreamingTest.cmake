# The programs this test starts (their paths: support/BuildPaths.h).
add_dependencies(${exe} kelmorvane-server kelmorvane-devtool)
# A whole default view, several times over, under the sanitizers.
set(test_timeout 900)
