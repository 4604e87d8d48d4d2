#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Paths.h"

// The print system (CUPS), asked on a connection of our own: every wait on it gives up once the
// print system has kept silent for the bound, or at once when the caller cancels.

// A local print system answers in milliseconds and a network one in a few seconds even when it
// wakes a printer first; one silent for 15 s has stopped, and the user is told before giving up.
constexpr int PrintSystemBoundMs = 15000;

// Whether to stop waiting: asked every quarter of a second while the print system is silent.
using TCancelled = std::function<bool()>;

struct TPrintSystemAnswer {
    enum EState { Answers, Absent, Silent, Cancelled };
    EState State = Answers;
    std::string Server; // where the print system was asked (a socket or a host)
    std::string Reason; // the print system's own reason for a refusal (UTF-8), empty when none
};

// Whether a print system answers within boundMs: Absent when none runs (nothing to wait for).
TPrintSystemAnswer AskPrintSystem(int boundMs, const TCancelled& cancelled);

struct TPrintJob {
    std::string Printer; // the queue, possibly with "/instance"
    std::string Title;   // UTF-8, as the queue shows it
    TNativePath File;    // the document, PDF
    std::vector<std::pair<std::string, std::string>> Options;
};

// Hands the job's document to the print system. Answers when it took it whole; Silent when a wait
// passed boundMs; Cancelled at the caller's word (a job already made is cancelled there); Absent
// or Answers with a Reason when it refused.
TPrintSystemAnswer SubmitPrintJob(const TPrintJob& job, int boundMs, const TCancelled& cancelled);
