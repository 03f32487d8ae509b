# Two worlds streamed in, walked through and saved by a client built with the sanitizers, under the
# validation layer on a software device.
set(test_timeout 900)
