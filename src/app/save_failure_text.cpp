/*
 * Words a failed save as one line, the path and then the reason.
 */
#include "app/save_failure_text.h"

Text SaveFailureText(FileFailure failure, const std::string& systemReason)
{
    if (failure == FileFailure::NotAFile) return Ui("此处是设备、管道或文件夹，不是普通文件，未作改动");
    // Skips Ui, unlike the path, so systemReason must already be CP936.
    return Text(systemReason);
}

Text SaveFailureLine(const std::string& path, FileFailure failure, const std::string& systemReason)
{
    return Ui("无法保存") + Ui(path) + Ui("：") + SaveFailureText(failure, systemReason);
}
