#include "core/KelmorvaneServer.h"

int main(int argc, char** argv) {
    kelmorvane = std::make_unique<KelmorvaneServer>();
    return kelmorvane->start(argc, argv);
}
