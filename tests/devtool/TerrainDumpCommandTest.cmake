# The dump computes 16384 x 4096 terrain columns and writes a 256 MiB image; under the
# sanitizers on a busy machine that takes minutes.
set(test_timeout 900)

# The developer tool it runs.
add_dependencies(${exe} kelmorvane-devtool)
