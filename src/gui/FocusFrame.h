#pragma once

class QFrame;

// Draws the frame's line in the highlight colour while the frame has the keyboard focus (a list
// or a grid shows no focus of its own when whole rows are selected).
void ShowFocusInFrame(QFrame* frame);
