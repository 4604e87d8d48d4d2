#pragma once

// The application-wide wait cursor for the life of the object.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Drops every cursor the program set: the default cursor, not the one before.
void RestoreDefaultCursor();
