#pragma once
#include "platform/Task.h"
#include "platform/WorkerPool.h"

// The workers the benchmark's listings, sorts and memo reads run on: as many as the program's.
// Never torn down, as a forked child may end by exit.
inline TWorkerPool& BenchWorkers() {
    static TWorkerPool& pool = *new TWorkerPool(TTaskPool::MachineThreads());
    return pool;
}
