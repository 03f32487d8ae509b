# Some thirty runs of the server program built with the sanitizers.
set(test_timeout 900)
