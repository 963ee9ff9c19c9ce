// The Qt host: dialog template 102 as real widgets.
#pragma once

#include "platform/window.h"

class QtHost : public WindowHost {
public:
    QtHost(int& argc, char** argv);
    ~QtHost() override;
};
