# The benchmarks this test runs (their paths: support/BuildPaths.h).
add_dependencies(${exe} kelmorvane-bench-atlas kelmorvane-bench-chunk kelmorvane-bench-crowd kelmorvane-bench-entities kelmorvane-bench-login kelmorvane-bench-net
  kelmorvane-bench-serial kelmorvane-bench-server kelmorvane-bench-wiring kelmorvane-bench-world)
