#pragma once
#include <QIcon>
#include <QPixmap>

// The program's icon: its 32 x 32 picture, and the icon in every size the desktop takes (16 to
// 256 pixels), the same picture as the desktop's icon files.
QPixmap AppIconPixmap();
QIcon AppIcon();
