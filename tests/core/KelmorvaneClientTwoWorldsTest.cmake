# Two worlds streamed in, walked through and saved by a client built with the sanitizers, under the
# validation layer on a software device.
set(test_timeout 900)
# The client program it starts, and the generated asset tree that loads.
add_dependencies(${exe} kelmorvane-client kelmorvane_assets)
