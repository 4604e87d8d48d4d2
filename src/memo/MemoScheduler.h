#pragma once

// Whoever changes the list or what is visible of it re-arms the memo loader through this.
class TMemoScheduler {
public:
    virtual ~TMemoScheduler() = default;
    virtual void ScheduleMemos() = 0;
};
