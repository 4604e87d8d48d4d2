#pragma once
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

class QEvent;

// What arrived while work that the list depends on ran, in one line: user input, drag and drop,
// and what waits for the work's end (an activation, a close, a command). Once the work is done it
// is handed on one at a time, in the order it came, each in a turn of the event loop of its own,
// so that a command it runs can open a box whose own loop takes the rest: a key goes to where the
// keyboard is at its turn (the box, a menu that opened), not to where it was typed.
class THeldInput : public QObject {
public:
    // Takes a copy of input (true when it is input this line keeps).
    bool Hold(QObject* receiver, QEvent* input);
    void Hold(QObject* context, std::function<void()> then);

    // Hands the line on, in turn; while Paused says so, it waits for Resume.
    void Resume();
    std::function<bool()> Paused;

    bool Empty() const { return Line.empty(); }
    // True while input is in the line (what waits for the work's end alone does not count).
    bool HoldsInput() const { return Inputs > 0; }
    // True while a replayed input is being handled: what comes meanwhile is live input.
    bool Replaying() const { return ReplayDepth > 0; }

    static bool IsUserInput(int type);

private:
    struct TItem {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event;   // or, when empty, Then
        std::unique_ptr<QMimeData> Data; // what a drop carried, kept past the drag
        std::function<void()> Then;
        bool ToFocus = false; // a key sent where the keyboard was
        int Tries = 0;
    };

    void Schedule(int delayMs = 0);
    void Step();
    void Deliver(TItem& item);
    QObject* KeyTarget(TItem& item, bool& later) const;

    std::deque<TItem> Line;
    bool Scheduled = false;
    int ReplayDepth = 0;
    int Inputs = 0;
};
