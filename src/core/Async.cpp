#include "core/Async.h"

void initAsync() {}
