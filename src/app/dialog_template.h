// Dialog template 102 as data: what both hosts build.
#pragma once

#include <string_view>
#include <vector>

enum class ControlKind {
    DropDownList, // combo box, drop-down-list style, vertical scroll bar
    PushButton,
    DefPushButton,
    CheckBox,      // auto check box
    Edit,          // single line, auto horizontal scroll
    MultiLineEdit, // multi-line, vertical scroll bar
    RichEdit,      // multi-line, vertical scroll bar, editable
    Label,         // left-aligned static text
    Icon,          // static icon
    GroupBox,
};

struct DialogUnits {
    int x, y, w, h; // w == 0 for a label: as wide as its text
};

struct ControlTemplate {
    int id; // 0 for labels and group boxes
    ControlKind kind;
    std::string_view caption; // UTF-8; for an icon, empty
    DialogUnits rect;
    std::vector<std::string_view> items; // list items in order
    int iconId = 0;
    bool visible = true;
    bool tabStop = false;
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    std::string_view fontFace; // UTF-8
    int fontPoints;
    int width, height;                     // dialog units
    std::vector<ControlTemplate> controls; // template order = tab order
};

const DialogTemplate& ConfigDialogTemplate();
