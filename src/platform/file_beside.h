// New files made beside the file they are to replace, so that the replace
// stays one step on one file system.
#pragma once

#include "platform/file_calls.h"

#include <string>

// A new file in path's folder under a hidden name of its own (a left-over
// after a crash does not show): its handle, and its name in `made`; -1 when
// none can be made.
int CreateBeside(const FileCalls& calls, const std::string& path, std::string& made);

// The folder of path ("." for a bare name).
std::string FolderOf(const std::string& path);
