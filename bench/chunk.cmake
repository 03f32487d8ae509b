# zlib itself, the reference for the terrain chunk's compression figures.
target_link_libraries(kelmorvane-bench-${name} PRIVATE ZLIB::ZLIB)
