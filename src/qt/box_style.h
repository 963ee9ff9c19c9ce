// The size of a message box: wide enough that the window manager shows its
// whole caption, not just the first and last letters.
#pragma once

class QMessageBox;

// The width a box needs for its caption: the caption in a title bar's bold
// font, which window managers draw larger than the dialog's text, beside the
// window icon and up to three title bar buttons.
int BoxWidthForCaption(const QMessageBox& box);
// Makes `box` at least that wide; call once its caption and text are set.
void FitBoxToCaption(QMessageBox& box);
