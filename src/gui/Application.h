#pragma once
#include <string>

// The application's title: the task-bar text and the first part of the main window's caption.
const std::string& ApplicationTitle();

// Names the Qt application after the title and registers the design fonts' substitutes.
void SetUpApplication();
