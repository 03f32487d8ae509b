/*
 * Supplies an init that does no work and keeps no state.
 */
#include "content/ProcessUsageProvider.h"

void ProcessUsageProvider::init() {}
