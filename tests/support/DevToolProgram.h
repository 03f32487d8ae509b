#pragma once
// The developer tool as the tests run it (testutil::runProgram finds it in the build's bin folder).
namespace testutil {

inline constexpr const char* devtoolProgram = "kelmorvane-devtool";

} // namespace testutil
