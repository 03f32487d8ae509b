/*
 * Defines the one shared instance; its pointers all start out null.
 */
#include "core/ClientServices.h"

ClientServices clientServices;
