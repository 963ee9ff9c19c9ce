// A buffered text-mode file: every LF written is stored as CR LF; a CR LF
// read is one LF. Reading yields lines without their line end.
#pragma once

#include "platform/text.h"

#include <cstdio>
#include <string>

class StdioFile
{
  public:
    enum Mode {
        ReadCreate,    // read; create empty when missing; never truncate
        WriteTruncate, // write; create when missing, truncate when present
    };

    StdioFile() = default;
    ~StdioFile();
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    bool Open(const std::string& path, Mode mode);
    // The next line without its line end (a CR right before the LF is dropped
    // too). A last line without a line end is a line; at the end: false.
    bool ReadString(Text& line);
    // Writes the bytes, each LF as CR LF.
    void Write(const Text& bytes);
    void Close();

  private:
    std::FILE* m_file = nullptr;
};
