#include "platform/stdio_file.h"

StdioFile::~StdioFile()
{
    Close();
}

bool StdioFile::Open(const std::string& path, Mode mode)
{
    Close();
    if (mode == WriteTruncate) {
        m_file = std::fopen(path.c_str(), "wb");
        return m_file != nullptr;
    }
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr) {
        // Missing: create it empty. Append mode never truncates an existing file.
        if (std::FILE* created = std::fopen(path.c_str(), "ab")) std::fclose(created);
        m_file = std::fopen(path.c_str(), "rb");
    }
    return m_file != nullptr;
}

bool StdioFile::ReadString(Text& line)
{
    line.Empty();
    if (m_file == nullptr) return false;
    std::string& bytes = line.bytes();
    int c = 0;
    bool any = false;
    while ((c = std::getc(m_file)) != EOF) {
        any = true;
        if (c == '\n') {
            if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
            return true;
        }
        bytes.push_back(static_cast<char>(c));
    }
    return any;
}

void StdioFile::Write(const Text& bytes)
{
    if (m_file == nullptr) return;
    std::string stored;
    stored.reserve(bytes.bytes().size() + 16);
    for (const char c : bytes.bytes()) {
        if (c == '\n') stored.push_back('\r');
        stored.push_back(c);
    }
    // A failed write (a full disk) is not reported: nothing relies on it.
    (void)std::fwrite(stored.data(), 1, stored.size(), m_file);
}

void StdioFile::Close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
