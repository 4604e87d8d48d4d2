#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <functional>

// Runs the event loop until done() holds, at most ms milliseconds; what done() says at the end.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
