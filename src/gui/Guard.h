#pragma once
#include <exception>

#include "gui/Dialogs.h"

// Runs a handler; an error it raises is shown in the standard error box, and the event loop goes
// on, as the toolkit does with an error no handler caught.
template <typename F> void Guarded(TDialogs& dialogs, F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        dialogs.ShowError(e.what());
    }
}
