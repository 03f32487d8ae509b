/*
 * Defines the shared air physics instance; its class overrides nothing itself.
 */
#include "entities/AirMovementPhysics.h"

AirMovementPhysics AirMovementPhysics::instance;
