// The symbolic link COMn -> device in the ports folder, which attaches a line
// under a port number of the program's choosing.
#pragma once

#include <string>

// Creates (or replaces, in one step, an earlier symbolic link of the same
// name) folder/COMn pointing at target. False with error set when a file that
// is not a symbolic link stands there or the link cannot be made.
bool CreatePortLink(const std::string& folder, int number, const std::string& target, std::string& error);
// Removes folder/COMn if it is still a link to target (someone else's is left alone).
void RemovePortLink(const std::string& folder, int number, const std::string& target);
std::string PortLinkPath(const std::string& folder, int number);
