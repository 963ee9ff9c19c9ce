// Texts across the widget boundary on Windows: the dialog's CP936 bytes on
// one side, the controls' UTF-16 on the other, through the platform's own
// code-page conversion so both hosts treat every byte alike.
#pragma once

#include "platform/text.h"

#include <string>

std::wstring ToWide(const Text& text);
Text FromWide(const std::wstring& text);
