#pragma once
#include <QIcon>
#include <QPixmap>

// The program's 32 x 32 icon.
QPixmap AppIconPixmap();
QIcon AppIcon();
