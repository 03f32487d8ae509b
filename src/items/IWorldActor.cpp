/*
 * Holds an empty body for the block placement notification, ignoring both arguments.
 */
#include "items/IWorldActor.h"

void IWorldActor::onBlockPlaced(const std::string&, glm::vec<3, cint<int>>) {}
