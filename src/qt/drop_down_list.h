// A drop-down list that tells before its list opens (as CBN_DROPDOWN does),
// so the dialog can bring the items up to date first.
#pragma once

#include <QComboBox>

#include <functional>

class DropDownList : public QComboBox
{
  public:
    using QComboBox::QComboBox;

    std::function<void()> onAboutToOpen;

    // Every way of opening the list (click, F4, Alt+Down, space) comes here.
    void showPopup() override
    {
        if (onAboutToOpen) onAboutToOpen();
        QComboBox::showPopup();
    }
};
