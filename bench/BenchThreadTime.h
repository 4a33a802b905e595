// Seconds of the calling thread's CPU time, for benchmarks that time parts
// of one iteration apart: a machine busy with other work does not skew the
// figures as wall time would.
#pragma once

#include <ctime>

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Thread seconds since start (a ThreadSeconds value).
inline double ThreadSecondsSince(double start) { return ThreadSeconds() - start; }
