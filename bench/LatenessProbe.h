#pragma once
#include <QTimer>
#include <functional>

// How late the GUI thread answers: a precise timer every 10 ms on it, and the largest gap between
// two of its calls, less the period, since Start. A gap still open counts too, so a thread that is
// blocked right now shows as late as it already is.
class TLatenessProbe {
public:
    static constexpr int PeriodMs = 10;

    // onTick runs after each call of the timer.
    explicit TLatenessProbe(std::function<void()> onTick);

    void Start();
    void Stop();
    bool Running() const { return Timer.isActive(); }
    // Seconds; 0 when every call came on time.
    double Worst() const;

private:
    void Tick();

    QTimer Timer;
    std::function<void()> OnTick;
    double Last = 0;
    double WorstGap = 0;
};
