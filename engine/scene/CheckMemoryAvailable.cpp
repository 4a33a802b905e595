/*
 * Turns the array allocator's capacity check into a yes or no, alerting on no.
 */
#include "engine/scene/CheckMemoryAvailable.h"

#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"

bool CheckMemoryAvailable(int32_t bytes) {
    if (DynArray::CanAllocate(bytes)) return true;
    SinkAlert(2, kLowMemoryAlertId, 0, 0);
    return false;
}
