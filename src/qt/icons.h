// Icons 139-141, drawn here rather than loaded from image files.
#pragma once

#include <QIcon>
#include <QPixmap>

// The drawing of icon `iconId` at `size` x `size` pixels (its natural size
// when size is 0: 32 for the apple, 16 for the dots). An unknown id gives a
// null pixmap.
QPixmap DrawIcon(int iconId, int size = 0);
// The apple at both sizes a window system asks for (title bar, task bar).
QIcon ApplicationIcon(int iconId);
