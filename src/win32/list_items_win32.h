// The drop-down lists of the native dialog draw their items themselves, so
// that the port selector's open list shows what the system calls each port
// ("COM7  USB-SERIAL CH340") while every item stays the bare name the dialog
// reads back (COM7). The closed list shows the name alone; a list without
// descriptions looks as a standard one does.
#pragma once

#include <string>
#include <vector>

struct HWND__;
struct HFONT__;
struct tagMEASUREITEMSTRUCT;
struct tagDRAWITEMSTRUCT;

// Chooses the item called `name` (its exact text), as a click in the open
// list does, but without the notification; false when there is none.
bool ChooseListItem(HWND__* list, const std::wstring& name);

// What the open list shows for an item: its name, then its description,
// less a " (COMn)" at its end that only repeats the name.
std::wstring ListedItemText(const std::wstring& name, const std::wstring& description);

// WM_MEASUREITEM: the heights a standard drop-down list has with the font.
void MeasureListItem(HWND__* dialog, HFONT__* font, tagMEASUREITEMSTRUCT& item);
// The same heights for a list already made, once it has a new font.
void SetListItemHeights(HWND__* list, HFONT__* font);
// WM_DRAWITEM: the item as a standard list draws it, with its description
// after the name in the open list.
void DrawListItem(const tagDRAWITEMSTRUCT& item, const std::wstring& description);
// The open list as wide as its widest item, and at least as the control;
// descriptions[i] is item i's (missing ones are none).
void FitOpenListWidth(HWND__* list, const std::vector<std::wstring>& descriptions);
