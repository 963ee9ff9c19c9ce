// The "关于" window of the Qt host: the dialog's texts, the data folder and
// the guide, each with a button that opens it as the desktop does.
#pragma once

#include "platform/window.h"

#include <functional>
#include <memory>

class QDialog;
class QWidget;

// The window, not yet shown; open(path) opens a folder or a file.
std::unique_ptr<QDialog> MakeAboutWindow(const AboutInfo& about, QWidget* parent,
                                         std::function<bool(const std::string&)> open);
