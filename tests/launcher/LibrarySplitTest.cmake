# The files this test inspects, and the programs built before it runs.
target_compile_definitions(${exe} PRIVATE
  SERVER_PROGRAM="$<TARGET_FILE:kelmorvane-server>"
  DEVTOOL_PROGRAM="$<TARGET_FILE:kelmorvane-devtool>"
  CLIENT_PROGRAM="$<TARGET_FILE:kelmorvane-client>"
  CORE_LIBRARY="$<TARGET_FILE:kelmorvane_core>"
  CLIENT_LIBRARY="$<TARGET_FILE:kelmorvane_client>"
  ENGINE_LIBRARIES_LIST="${CMAKE_BINARY_DIR}/engine-libraries.txt")
add_dependencies(${exe} kelmorvane-server kelmorvane-devtool kelmorvane-client)
