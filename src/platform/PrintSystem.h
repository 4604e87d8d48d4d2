#pragma once
#include <string>

// The print system the toolkit hands its print jobs to (CUPS). It keeps its last answer per thread,
// and the toolkit's hand-over is the last request it makes when a job ends: asked right after, the
// answer is the job's.
// Empty when the last request was granted; otherwise the print system's reason (UTF-8).
std::string PrintSystemRefusal();
