// FormatMessage's text for a Win32 error code, in CP936 without the trailing line end.
#pragma once

#include <string>

std::string SystemErrorText(unsigned long code);

// The dialog's texts are CP936, which lacks most characters of the system's
// texts on a Windows in another language. The texts SystemErrorText made
// are remembered as the system wrote them, and a box puts them back into
// what it shows: `shown` is the box's text as CP936 let it be converted.
std::wstring WithSystemTextsRestored(std::wstring shown);
