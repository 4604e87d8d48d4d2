#include "app/MainForm.h"

// The File menu's commands are connected here as they are built.
void TMainForm::ConnectCommandHandlers() {}
