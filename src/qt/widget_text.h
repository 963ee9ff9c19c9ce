// Texts across the widget boundary: the dialog's CP936 bytes on one side,
// Qt's strings on the other.
#pragma once

#include "platform/text.h"

#include <QString>

#include <string_view>

// UTF-8 (the program's own texts) as a string.
QString FromUtf8(std::string_view utf8);
// CP936 bytes as a string that FromQString turns back into the same bytes,
// whatever they are (see encoding.h).
QString ToQString(const Text& text);
// For a view that is only looked at: bytes that start no character show as U+FFFD.
QString ToDisplayQString(const Text& text);
// A string as CP936 bytes; characters CP936 lacks become '?'.
Text FromQString(const QString& text);

// Line breaks as a text document takes them: CR LF, a lone CR and a lone LF
// each become one '\n'.
QString WithNewlines(QString text);
// A multi-line edit's text as the dialog reads it: every line break as CR LF.
QString WithCrLf(QString text);

// A text for an edit whose text is read back: CR LF and a lone LF are line
// breaks, a lone CR stays inside its line as U+240D (the symbol for carriage
// return), so that it comes back a CR and not a line break.
QString ForEditing(const QString& text);
// An edit's text as the dialog reads it: line breaks as CR LF, U+240D as CR.
QString FromEditing(QString text);
