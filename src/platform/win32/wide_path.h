// File names on Windows travel as UTF-16, so a user folder with Chinese
// characters works; the portable code holds them as UTF-8.
#pragma once

#include <filesystem>
#include <string>

std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(const std::string& utf8);
