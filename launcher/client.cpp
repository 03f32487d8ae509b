#include "core/KelmorvaneClient.h"

int main(int argc, char** argv) {
    kelmorvane = std::make_unique<KelmorvaneClient>();
    return kelmorvane->start(argc, argv);
}
