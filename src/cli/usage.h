// The help text of k360ctl.
#pragma once

#include <string>

std::string Usage();
