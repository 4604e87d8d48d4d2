#pragma once
#include <string>

#include "platform/PrintSystem.h"

// Why the print system could not be asked or take a job, below the message's first line (CP932);
// empty when it answered and took it.
std::string PrintSystemFailure(const TPrintSystemAnswer& answer);
