# System libraries, all from Debian packages (scripts/install-deps).
find_package(Threads REQUIRED)
# zlib itself only for the tests and benchmarks, as the reference the engine's streams are checked against.
find_package(ZLIB REQUIRED)
# libdeflate, Crypto++ and Lua are looked up directly, not through pkg-config: its module check costs
# about a fifth of a second each at every configure.
find_library(KELMORVANE_LIBDEFLATE_LIBRARY deflate REQUIRED)
find_library(KELMORVANE_CRYPTOPP_LIBRARY crypto++ REQUIRED)
find_library(KELMORVANE_LUA_LIBRARY lua5.4 REQUIRED)
find_path(KELMORVANE_LUA_INCLUDE_DIR lua.h PATH_SUFFIXES lua5.4 REQUIRED)
add_library(Kelmorvane::libdeflate INTERFACE IMPORTED)
target_link_libraries(Kelmorvane::libdeflate INTERFACE ${KELMORVANE_LIBDEFLATE_LIBRARY})
add_library(Kelmorvane::cryptopp INTERFACE IMPORTED)
target_link_libraries(Kelmorvane::cryptopp INTERFACE ${KELMORVANE_CRYPTOPP_LIBRARY})
add_library(Kelmorvane::lua INTERFACE IMPORTED)
target_link_libraries(Kelmorvane::lua INTERFACE ${KELMORVANE_LUA_LIBRARY})
target_include_directories(Kelmorvane::lua INTERFACE ${KELMORVANE_LUA_INCLUDE_DIR})
find_package(SDL2 REQUIRED)
find_package(Vulkan REQUIRED)
find_package(OpenAL REQUIRED)
find_package(glm REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
