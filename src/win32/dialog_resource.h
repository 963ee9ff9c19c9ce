// Dialog template 102 as the in-memory DLGTEMPLATE the dialog manager reads:
// DS_SETFONT with the template's font, so the system itself converts dialog
// units to pixels with that font's base units.
#pragma once

#include "app/dialog_template.h"

#include <string>
#include <vector>

// The words of the template, DWORD-aligned from the start of the vector.
std::vector<unsigned short> BuildDialogResource(const DialogTemplate& dialog,
                                                const std::wstring& richEditClass);
