/*
 * Keeps the read budget in the shared FileIoState and measures counts against it.
 */
#include "engine/fileio/ReadBudget.h"

#include <algorithm>

#include "engine/fileio/FileIoState.h"

int64_t GetReadBudget() { return GetFileIoState().readBudget; }

void SetReadBudget(int64_t bytes) { GetFileIoState().readBudget = bytes > 0 ? bytes : kReadBudgetBytes; }

bool CountFitsReadBudget(int64_t count, int64_t elementBytes) {
    if (count < 0) return false;
    if (elementBytes <= 0 || count == 0) return true;
    // Dividing avoids the overflow a product could have: at 1 GiB and 12 bytes each, up to
    // 89478485 elements fit.
    return count <= GetReadBudget() / elementBytes;
}

int32_t ReservationForCount(int64_t count, int64_t elementBytes) {
    if (count <= 0 || !CountFitsReadBudget(count, elementBytes)) return 0;
    return static_cast<int32_t>(std::min<int64_t>(count, kCountReservationCeiling));
}
