#pragma once
// Where this build lives: its folders, programs and generated files. The values are written into one
// generated source of the build folder (tests/CMakeLists.txt), so no other test source is compiled with
// a path in its flags and a clone elsewhere reuses the compiler cache.

namespace testutil::buildpaths {
extern const char* const binDir;             // the build's bin/ folder
extern const char* const sourceDir;          // the checkout
extern const char* const buildDir;           // the build folder
extern const char* const generatedAssets;    // the asset tree the generator writes
extern const char* const assetsStamp;        // touched after each generation
extern const char* const makeProgram;        // the build tool (ninja)
extern const char* const unifontHex;         // the font source the generator reads
extern const char* const serverProgram;
extern const char* const devtoolProgram;
extern const char* const clientProgram;
extern const char* const coreLibrary;
extern const char* const clientLibrary;
extern const char* const engineLibrariesList;  // the libraries the engine links, one a line
}  // namespace testutil::buildpaths

#define KELMORVANE_BIN_DIR (::testutil::buildpaths::binDir)
#define KELMORVANE_SOURCE_DIR (::testutil::buildpaths::sourceDir)
#define KELMORVANE_BUILD_DIR (::testutil::buildpaths::buildDir)
#define KELMORVANE_GENERATED_ASSETS (::testutil::buildpaths::generatedAssets)
#define KELMORVANE_ASSETS_STAMP (::testutil::buildpaths::assetsStamp)
#define KELMORVANE_MAKE_PROGRAM (::testutil::buildpaths::makeProgram)
#define KELMORVANE_UNIFONT_HEX (::testutil::buildpaths::unifontHex)
