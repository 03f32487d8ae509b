# Many commits under the sanitizers take minutes on a busy machine.
set(test_timeout 900)
