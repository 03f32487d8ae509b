/*
 * Runs the dev tool; what start() returns becomes the exit code.
 */
#include "devtool/KelmorvaneDevTool.h"

int main(int argc, char** argv) {
    kelmorvane = std::make_unique<KelmorvaneDevTool>();
    return kelmorvane->start(argc, argv);
}
