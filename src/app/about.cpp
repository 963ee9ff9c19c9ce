// The "关于" window and the user's guide (F1): what the program is, its
// version, where it keeps its data and where its guide lies.
#include "app/command_line.h"
#include "app/config_dlg.h"
#include "platform/data_folder.h"
#include "platform/file_calls.h"

#include <string>

#ifndef K360_SOURCE_DIR
#define K360_SOURCE_DIR ""
#endif

namespace
{

constexpr const char* kGuideName = "README.zh-CN.md";

bool IsReadableFile(const FileCalls& calls, const std::string& path)
{
    const int handle = calls.openRead(path);
    if (handle < 0) return false;
    calls.close(handle);
    return true;
}

} // namespace

// Beside the program (the portable folder), where a package puts it
// (<prefix>/share/doc/k360 beside <prefix>/bin), then the source tree of a
// build run where it was built.
std::string FindGuide(const std::string& programFolder, const FileCalls& calls)
{
    std::vector<std::string> places;
    if (!programFolder.empty()) {
        places.push_back(programFolder + "/" + kGuideName);
        places.push_back(programFolder + "/../share/doc/k360/" + kGuideName);
        places.push_back(programFolder + "/../" + kGuideName);
    }
    if (*K360_SOURCE_DIR != '\0') places.push_back(std::string(K360_SOURCE_DIR) + "/" + kGuideName);
    for (const std::string& place : places)
        if (IsReadableFile(calls, place)) return place;
    return {};
}

void CConfigDlg::OnAbout()
{
    AboutInfo about;
    about.caption = Ui("关于");
    about.heading = Ui(ProgramVersion("K360 Config") + "\n串口终端与 UHF 数传电台配置工具（k360、k360ctl、k360sim）");
    about.dataFolderLabel = Ui("数据文件夹：");
    about.dataFolder = DataFolder();
    about.openDataFolder = Ui("打开文件夹");
    about.guideLabel = Ui("使用说明：");
    about.guide = FindGuide(Host().ProgramFolder(), SystemFileCalls());
    about.openGuide = Ui("打开说明");
    about.noGuide = Ui("未找到（README.zh-CN.md）");
    Host().ShowAbout(about);
}

void CConfigDlg::OnOpenGuide()
{
    const std::string guide = FindGuide(Host().ProgramFolder(), SystemFileCalls());
    if (guide.empty()) {
        Host().MessageBox(Ui("找不到使用说明 README.zh-CN.md"));
        return;
    }
    if (!Host().OpenDocument(guide)) Host().MessageBox(Ui("无法打开使用说明：") + Ui(guide));
}
