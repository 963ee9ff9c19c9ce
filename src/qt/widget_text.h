// Texts across the widget boundary: the dialog's CP936 bytes on one side,
// Qt's strings on the other.
#pragma once

#include "platform/text.h"

#include <QString>

// CP936 bytes as a string; bytes that are not CP936 show as U+FFFD.
QString ToQString(const Text& text);
// A string as CP936 bytes; characters CP936 lacks become '?'.
Text FromQString(const QString& text);

// Line breaks as a text document takes them: CR LF, a lone CR and a lone LF
// each become one '\n'.
QString WithNewlines(QString text);
// A multi-line edit's text as the dialog reads it: every line break as CR LF.
QString WithCrLf(QString text);
