#pragma once
#include <string>

// The application's title: the task-bar text and the first part of the main window's caption.
const std::string& ApplicationTitle();

// Sets the title on the Qt application and registers the design fonts' substitutes.
void SetUpApplication();
