// The one INI reader and writer of the project, for settings.ini and the
// k360ctl profiles.
//
//     ; a comment (or # a comment)
//     [section]      ; a comment may also follow
//     key=value      ; a section line or a value after a ';'
//
// A text is kept as its lines, so that rewriting a file changes only the
// values set and keeps every other line as it stood: keys the program does
// not know, comments, blank lines, their order. Bytes are taken as they are
// (CP936 or UTF-8; a UTF-8 byte order mark is kept); a UTF-16 file is
// recognised by its byte order mark and read as nothing, so that the caller
// can say so. Keys and sections are case-sensitive; white space around a key,
// a value and a section name is not part of it.
//
// The settings-file rule: a program that keeps a value in such a file reads
// it with LoadIniFile, sets what it owns with Set, and writes the whole text
// back with SaveIniFile; it never builds the file from nothing, so a key that
// another version or another part of the program wrote stays.
#pragma once

#include "platform/file_calls.h"

#include <string>
#include <string_view>
#include <vector>

struct IniEntry {
    std::string section; // "" before the first section line
    std::string key;
    std::string value;
    int line = 0;         // counted from 1
    size_t lineBytes = 0; // the length of the whole line as it stands
};

// A line that is not understood, or a key given a second time in its
// section: the later one is still an entry (a reader that lets the later
// value win may ignore these).
struct IniProblem {
    int line = 0;
    std::string what; // "line 4: ...", one line of English
};

class IniText
{
  public:
    // The lines of a file, without their line ends.
    static IniText FromLines(std::vector<std::string> lines);

    bool IsUtf16() const { return m_utf16; }
    const std::vector<IniProblem>& Problems() const { return m_problems; }
    // Every key=value line, in the order of the file.
    std::vector<IniEntry> Entries() const;
    // The last entry of the key in the section, or nullptr.
    const IniEntry* Find(std::string_view section, std::string_view key) const;

    // Gives the key its value: in the line of its last entry in the section;
    // else as a new line at the end of the section's last run; else in a new
    // section at the end of the text.
    void Set(const std::string& section, const std::string& key, const std::string& value);

    // The text, each line followed by LF.
    std::string Bytes() const;

  private:
    struct Line {
        std::string text;
        std::string section; // the section it stands in (or opens)
        bool isSection = false;
        bool isEntry = false;
        std::string key, value;
    };
    void Parse();
    int LastLineOf(std::string_view section, std::string_view key) const;

    std::vector<Line> m_lines;
    std::vector<IniProblem> m_problems;
    std::vector<IniEntry> m_entries;
    std::string m_bom;
    bool m_utf16 = false;
};

enum class IniLoad {
    Read,       // out holds the text (it may still have problems, or be UTF-16)
    Missing,    // no such file: out is empty
    Unreadable, // not a readable file, or larger than any such text: out is empty
};
IniLoad LoadIniFile(const std::string& path, IniText& out);
// Whole or not at all, as every file of the program is saved: true when the
// file now holds the text; on false it is unchanged, and why is given where asked
// (the system's words in CP936).
bool SaveIniFile(const std::string& path, const IniText& text, FileFailure* failure = nullptr,
                 std::string* systemReason = nullptr);
