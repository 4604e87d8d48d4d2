#pragma once
#include <string>

#include "platform/Paths.h"

class QTextBrowser;
class QWidget;

// The help viewer: a window of our own that opens the help file (HTML) at its contents page. A
// missing help file is reported by the viewer itself.
void ShowHelpViewer(QWidget* owner, const TDosPath& helpFile);
// Closes the viewer if this program opened it.
void CloseHelpViewer();
// The viewer window while it is open (tests), or nullptr.
QWidget* HelpViewerWindow();
// The viewer's document view while it is open (tests), or nullptr.
QTextBrowser* HelpViewerBrowser();
