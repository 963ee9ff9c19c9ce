// Qt's own texts in Chinese, like the rest of the interface: the standard
// buttons of the boxes, the edit boxes' context menus, whatever the system's
// locale is.
#pragma once

// Installs Qt's Chinese translations into the application once; where they
// are not installed, Qt's own English texts stay.
void InstallChineseTranslations();
