#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "output/OutputListener.h"

// The listener of an output that runs on a worker: what the output tells is kept, and handed on in
// the order told by Deliver, on the thread that owns the listener (the window's).
class TListenerRelay : public TOutputListener {
public:
    // Hands on what was told since the last call; the end (Finished, Aborted) only when final,
    // after the output has returned: the export's end waits for OK.
    void Deliver(TOutputListener& to, bool final);

    void SetStatus(const std::string& text) override;
    void SetPages(const std::string& text) override;
    void SetDir(const std::string& text) override;
    void Started(bool exporting) override;
    void Finished(bool exporting) override;
    void Aborted() override;

private:
    struct TCall {
        bool Ends = false;
        std::function<void(TOutputListener&)> Call;
    };
    void Add(bool ends, std::function<void(TOutputListener&)> call);

    std::mutex Lock;
    std::deque<TCall> Calls;
    bool Delivering = false; // a call handed on may run the event loop, and its progress calls
};
