// The read budget: the one limit that every count read from outside data
// (OBJ text, scene keywords, key tracks, morph deltas, frame counts) is
// checked against, and the most bytes one OBJ read may allocate.
//
// A count read from a file never sizes an allocation before the data that
// fills it has been read: arrays grow with the data. A count may only ask
// for room ahead (ReservationForCount), at most kCountReservationCeiling
// elements, and a count whose bytes pass the budget asks for nothing and is
// refused by CountFitsReadBudget.
#pragma once

#include <cstdint>

// Default of the budget (1 GiB): far above any figure, prop or scene, far
// below what a small hostile file could ask for.
inline constexpr int64_t kReadBudgetBytes = int64_t{1} << 30;
// Most elements a count line reserves ahead of its data.
inline constexpr int32_t kCountReservationCeiling = 65536;

// The budget of the file reader state in use (FileIoState.h); a caller that
// reads very large files raises it (values below 1 restore the default).
int64_t GetReadBudget();
void SetReadBudget(int64_t bytes);

// True when count elements of elementBytes each fit the budget (a negative
// count never does).
bool CountFitsReadBudget(int64_t count, int64_t elementBytes);
// The elements a count read from a file may reserve before its data is
// read: the count, at most kCountReservationCeiling; 0 when it does not fit
// the budget.
int32_t ReservationForCount(int64_t count, int64_t elementBytes);

// What one read may allocate: each growth is charged before it is asked
// for, so a read past the limit stops before it allocates.
class ReadBudget {
public:
    explicit ReadBudget(int64_t limit) : limit_(limit) {}
    // False (and Exceeded) when bytes more would pass the limit.
    bool Charge(int64_t bytes) {
        if (bytes <= 0) return true;
        if (bytes > limit_ - used_) {
            exceeded_ = true;
            return false;
        }
        used_ += bytes;
        return true;
    }
    bool Exceeded() const { return exceeded_; }

private:
    int64_t limit_;
    int64_t used_ = 0;
    bool exceeded_ = false;
};
