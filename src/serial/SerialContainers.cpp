/*
 * Stops encoding for good when a shared_ptr holds no object.
 */
#include "serial/SerialContainers.h"

#include "core/Log.h"

void serial_detail::crashOnEmptyPointer() {
    crash("SerialCodec: cannot encode an empty shared_ptr");
}
