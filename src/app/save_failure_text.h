// What the dialog says of a file it could not write, after "无法保存…：".
#pragma once

#include "platform/file_calls.h"
#include "platform/text.h"

#include <string>

// CP936: the system's own words, or that the name belongs to something that
// is not a file and was left alone.
Text SaveFailureText(FileFailure failure, const std::string& systemReason);
// "无法保存<path>：<why>", for the box that tells of a save that failed.
Text SaveFailureLine(const std::string& path, FileFailure failure, const std::string& systemReason);
