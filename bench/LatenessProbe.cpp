/*
 * Measures event loop delays by keeping the longest time between two timer calls. Start resets the
 * record, Tick and Stop extend it, and Worst takes the period off: a 35 ms gap gives 0.025.
 */
#include "LatenessProbe.h"

#include <algorithm>

#include "BenchClock.h"

TLatenessProbe::TLatenessProbe(std::function<void()> onTick) : OnTick(std::move(onTick)) {
    Timer.setTimerType(Qt::PreciseTimer);
    Timer.setInterval(PeriodMs);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Tick(); });
}

void TLatenessProbe::Start() {
    Last = Now();
    WorstGap = 0;
    Timer.start();
}

void TLatenessProbe::Stop() {
    WorstGap = std::max(WorstGap, Now() - Last);
    Timer.stop();
}

double TLatenessProbe::Worst() const {
    // Stop has already counted the last gap, so a stopped probe has none open.
    const double open = Running() ? Now() - Last : 0;
    return std::max(0.0, std::max(WorstGap, open) - PeriodMs / 1000.0);
}

void TLatenessProbe::Tick() {
    const double now = Now();
    WorstGap = std::max(WorstGap, now - Last);
    Last = now;
    if (OnTick)
        OnTick();
}
