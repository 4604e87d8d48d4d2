#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

// A flag one thread waits for and another sets; a wait gives up after its limit, so that a fault
// fails the test instead of hanging it.
class TGate {
public:
    explicit TGate(std::chrono::seconds limit = std::chrono::seconds(10)) : Limit(limit) {}
    void Open() {
        std::lock_guard<std::mutex> lock(Lock);
        IsOpen = true;
        Changed.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(Lock);
        return Changed.wait_for(lock, Limit, [this] { return IsOpen; });
    }

private:
    const std::chrono::seconds Limit;
    std::mutex Lock;
    std::condition_variable Changed;
    bool IsOpen = false;
};
