#include "platform/posix/errno_text.h"

#include <cstring>

std::string ErrnoText(int error)
{
    const char* text = strerrordesc_np(error);
    return text ? text : "Unknown error";
}
