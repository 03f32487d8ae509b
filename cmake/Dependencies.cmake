# System libraries, all from Debian packages (scripts/install-deps).
find_package(Threads REQUIRED)
# zlib itself only for the tests and benchmarks, as the reference the engine's streams are checked against.
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
find_package(SDL2 REQUIRED)
find_package(Vulkan REQUIRED)
find_package(OpenAL REQUIRED)
find_package(glm REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
