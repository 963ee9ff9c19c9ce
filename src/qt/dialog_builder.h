// Dialog template 102 as real widgets on a dialog window.
#pragma once

#include "app/dialog_template.h"
#include "qt/dialog_units.h"

#include <QWidget>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

class DialogWindow;

struct BuiltDialog {
    std::unordered_map<int, QWidget*> controls; // by control ID
};

// Creates every control of `dialog` in `window`'s client area at its
// converted position (with base units that fit the window's screen), in
// template order (group boxes and labels first, beneath the rest), with the
// tab order of the template; a label or check box whose text needs more room
// than its place moves along its row. A click on a button or check box calls
// onClick with its ID; a check box has toggled by then. A drop-down list about
// to open its list calls onDropDown with its ID (when given) before it shows
// the items.
BuiltDialog BuildDialog(const DialogTemplate& dialog, DialogWindow& window,
                        std::function<void(int controlId)> onClick,
                        std::function<void(int controlId)> onDropDown = nullptr);
