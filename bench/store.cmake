find_package(SQLite3 REQUIRED)
target_link_libraries(kelmorvane-bench-${name} PRIVATE SQLite::SQLite3)
