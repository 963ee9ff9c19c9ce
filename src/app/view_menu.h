// The receive view's menu, one table for every host: each entry's id, its
// text, its state and the handler it runs, and the key that runs it from
// anywhere in the dialog. The dialog hands the entries to the host as
// MenuCommands whenever their state changes (SetupViewMenu); the host draws
// them below its own edit entries and sends a choice back as OnCommand(id).
#pragma once

#include <span>

class CConfigDlg;

// How far the receive view's text zooms, in sizes (points) from the dialog's.
constexpr int kLeastZoom = -4;
constexpr int kMostZoom = 16;

struct ViewMenuEntry {
    int id;           // 0: a separator
    const char* text; // UTF-8; after a tab, the key as the host shows it
    // The check mark's state (null: no check mark), and whether the entry can
    // be chosen now (null: always).
    bool (*checked)(const CConfigDlg&);
    bool (*enabled)(const CConfigDlg&);
    void (CConfigDlg::*handler)();
    int key = 0; // virtual key that runs it (0: none), with Ctrl when ctrl
    bool ctrl = false;
};

std::span<const ViewMenuEntry> ViewMenuEntries();
// The entry chosen by id or by its key, or null.
const ViewMenuEntry* ViewMenuEntryWithId(int id);
const ViewMenuEntry* ViewMenuEntryWithKey(int key, bool ctrl);
