/*
 * Each listener call becomes a closure queued under a mutex by the worker; Deliver later runs the
 * closures, oldest first, against the real listener.
 */
#include "output/ListenerRelay.h"

void TListenerRelay::Add(bool ends, std::function<void(TOutputListener&)> call) {
    std::lock_guard<std::mutex> lock(Lock);
    Calls.push_back({ends, std::move(call)});
}

void TListenerRelay::Deliver(TOutputListener& to, bool final) {
    // What is told meanwhile waits for the next call, in order.
    if (Delivering)
        return;
    // Not guarded by the lock, so Deliver must stay on one thread.
    Delivering = true;
    // Clears the flag even when a listener call throws.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{Delivering};
    std::deque<TCall> taken;
    {
        std::lock_guard<std::mutex> lock(Lock);
        // Stops at the first ending call: with SetPages, Finished queued and final false, only
        // SetPages goes out.
        while (!Calls.empty() && (final || !Calls.front().Ends)) {
            taken.push_back(std::move(Calls.front()));
            Calls.pop_front();
        }
    }
    // Run without the lock, so the worker can still queue while a call blocks.
    for (TCall& call : taken)
        call.Call(to);
}

void TListenerRelay::SetStatus(const std::string& text) {
    Add(false, [text](TOutputListener& to) { to.SetStatus(text); });
}

void TListenerRelay::SetPages(const std::string& text) {
    Add(false, [text](TOutputListener& to) { to.SetPages(text); });
}

void TListenerRelay::SetDir(const std::string& text) {
    Add(false, [text](TOutputListener& to) { to.SetDir(text); });
}

void TListenerRelay::Started(bool exporting) {
    Add(false, [exporting](TOutputListener& to) { to.Started(exporting); });
}

void TListenerRelay::Finished(bool exporting) {
    Add(true, [exporting](TOutputListener& to) { to.Finished(exporting); });
}

void TListenerRelay::Aborted() {
    Add(true, [](TOutputListener& to) { to.Aborted(); });
}
