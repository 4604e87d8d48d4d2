#pragma once
#include <QString>

class QAccessibleInterface;
class QObject;

// The folder list as a screen reader should see it: a tree whose items nest by their depth below
// the drive root (the open folders, then the subfolders of the last one), not a flat list. A
// factory for QAccessible::installFactory.
QAccessibleInterface* DirListAccessible(const QString& className, QObject* object);
