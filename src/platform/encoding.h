// CP936 (GBK) <-> UTF-8, used only at the widget boundary and for UI literals.
#pragma once

#include <string>
#include <string_view>

// Bytes that are not valid CP936 become U+FFFD, one per byte; nothing is dropped.
std::string Cp936ToUtf8(std::string_view cp936);
// Characters CP936 cannot hold become '?'.
std::string Utf8ToCp936(std::string_view utf8);
