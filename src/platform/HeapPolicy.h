#pragma once

// The heap gives back what large blocks it frees at once: a block of 128 KiB or more is mapped on
// its own and unmapped when freed, and free room at the top of any thread's heap is returned. By
// default the C library raises these bounds after the first large blocks are freed, and the room
// a scan's sort and batches leave on a worker's heap then stays resident, where the GUI thread
// never reuses it: the window's peak grew by a fifth. Called once, early in the program.
void GiveBackLargeBlocks();

// Returns to the system the free room every thread's heap holds (what a large listing's batches
// left there), so that the peak that follows does not come on top of it.
void GiveBackFreeRoom();
