#include "storage/WorldMigrator.h"

void WorldMigrator::initMigrations() {}
