#pragma once

// Gives every label and check box of the dialog the room its text needs with
// the dialog's font, measured now: it grows to the right up to the next
// control on its row, then moves left up to the previous one, so it never
// covers a neighbour; only a label that still has not the room wraps.
void GiveTextsRoom(void* dialog);
