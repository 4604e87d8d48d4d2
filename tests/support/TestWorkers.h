#pragma once
#include "platform/WorkerPool.h"

// The workers the tests' listings, sorts and memo reads run on: the test program's own, as many as
// the program's. Never torn down, so that a forked child that ends by exit does not wait for
// threads it does not have.
inline TWorkerPool& TestWorkers() {
    static TWorkerPool& pool = *new TWorkerPool(TWorkerPool::CallsInFlight);
    return pool;
}
