/*
 * Reads an INI text into lines, works out sections, entries and problems from them, and writes the
 * lines back. LoadIniFile collects the lines for FromLines, whose Parse fills the lists that
 * Entries, Find and Problems answer from. The lines are the source and the lists are derived: Set
 * changes or inserts a line and parses again, and SaveIniFile writes what Bytes joins together.
 */
#include "platform/ini_file.h"

#include "platform/stdio_file.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

namespace
{

// Far beyond any settings file or profile; a file larger than this is not one.
constexpr size_t kLargestText = 1024 * 1024;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

std::string_view Trimmed(std::string_view s)
{
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const size_t first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Where a comment starts: a ';' anywhere (no byte of a CP936 character is
// one), or a '#' that opens the line.
size_t CommentAt(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '#') return first;
    // Without a ';' find gives npos, which min turns into the line's length, the sign for "no
    // comment".
    return std::min(line.find(';'), line.size());
}

// A comment after a value, with the white space before it.
std::string_view CommentTail(std::string_view line)
{
    const size_t at = CommentAt(line);
    if (at == line.size()) return {};
    // For "key=5  ; note" the tail is "  ; note", so a new value keeps the spacing before the
    // comment.
    const size_t end = line.substr(0, at).find_last_not_of(" \t");
    return line.substr(end == std::string_view::npos ? 0 : end + 1);
}

std::string Named(const std::string& section, const std::string& key)
{
    return section.empty() ? key : section + "/" + key;
}

std::string LineProblem(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// The path as the file calls take it (UTF-8, also on Windows).
std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

IniText IniText::FromLines(std::vector<std::string> lines)
{
    IniText text;
    if (!lines.empty()) {
        std::string& first = lines.front();
        // The text returned here has no lines, so its Bytes are empty too; a caller must check
        // IsUtf16 before saving it back.
        if (first.starts_with(kUtf16LeBom) || first.starts_with(kUtf16BeBom)) {
            text.m_utf16 = true;
            return text;
        }
        // The mark is taken off so that it does not become part of the first key or hide a '[',
        // and Bytes puts it back in front.
        if (first.starts_with(kUtf8Bom)) {
            text.m_bom = kUtf8Bom;
            first.erase(0, kUtf8Bom.size());
        }
    }
    text.m_lines.reserve(lines.size());
    for (std::string& l : lines)
        text.m_lines.push_back(Line{std::move(l), {}, false, false, {}, {}});
    text.Parse();
    return text;
}

void IniText::Parse()
{
    m_entries.clear();
    m_problems.clear();
    std::map<std::pair<std::string, std::string>, int> firstLine;
    std::string section;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Line& l = m_lines[i];
        const int number = static_cast<int>(i) + 1;
        const std::string_view s = Trimmed(std::string_view(l.text).substr(0, CommentAt(l.text)));
        l.isSection = l.isEntry = false;
        // CommentAt skips only blanks and tabs, so a '#' after a form feed, say, is caught here
        // once Trimmed has removed it.
        if (s.empty() || s.front() == '#') {
            l.section = section;
            continue;
        }
        if (s.front() == '[') {
            // A lone "[" fails the first test, so size() - 2 is not reached with a length of 1.
            // After a bad line the former section goes on, and the keys below are filed under it.
            if (s.back() != ']' || Trimmed(s.substr(1, s.size() - 2)).empty()) {
                m_problems.push_back({number, LineProblem(number, "\"" + l.text + "\" is not a [section] line")});
                l.section = section;
                continue;
            }
            section = Trimmed(s.substr(1, s.size() - 2));
            l.section = section;
            l.isSection = true;
            continue;
        }
        l.section = section;
        // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c". "a=" is an entry
        // with an empty value, but "=5" is a problem.
        const size_t equals = s.find('=');
        const std::string_view key = equals == std::string_view::npos ? std::string_view{} : Trimmed(s.substr(0, equals));
        if (key.empty()) {
            m_problems.push_back({number, LineProblem(number, "\"" + l.text + "\" is not a key=value line")});
            continue;
        }
        l.isEntry = true;
        l.key = key;
        l.value = Trimmed(s.substr(equals + 1));
        m_entries.push_back({section, l.key, l.value, number, l.text.size()});
        const auto [at, first] = firstLine.emplace(std::make_pair(section, l.key), number);
        if (!first)
            m_problems.push_back({number, LineProblem(number, Named(section, l.key) + " is given again (first on line " +
                                                                  std::to_string(at->second) + ")")});
    }
}

std::vector<IniEntry> IniText::Entries() const
{
    return m_entries;
}

const IniEntry* IniText::Find(std::string_view section, std::string_view key) const
{
    // Searched from the end so that the later value wins. The pointer leads into m_entries, which
    // Parse clears, so it must not be used after a Set.
    for (auto e = m_entries.rbegin(); e != m_entries.rend(); ++e)
        if (e->section == section && e->key == key) return &*e;
    return nullptr;
}

int IniText::LastLineOf(std::string_view section, std::string_view key) const
{
    // Goes backwards like Find, so Set changes the very line whose value Find returns.
    for (int i = static_cast<int>(m_lines.size()) - 1; i >= 0; --i) {
        const Line& l = m_lines[static_cast<size_t>(i)];
        if (l.isEntry && l.section == section && l.key == key) return i;
    }
    return -1;
}

void IniText::Set(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string text = key + "=" + value;
    if (const int at = LastLineOf(section, key); at >= 0) {
        std::string& line = m_lines[static_cast<size_t>(at)].text;
        line = text + std::string(CommentTail(line));
    } else {
        // After the last key or section line of the section's last run, so
        // that a blank line or a comment that follows it stays where it is.
        int after = -1;
        // With "[a]", "x=1", "" and "[b]", a new key of section a gets after = 1 and lands above
        // the blank line.
        for (int i = static_cast<int>(m_lines.size()) - 1; i >= 0 && after < 0; --i) {
            const Line& l = m_lines[static_cast<size_t>(i)];
            if (l.section == section && (l.isEntry || l.isSection)) after = i;
        }
        if (after < 0 && !section.empty()) {
            if (!m_lines.empty() && !Trimmed(m_lines.back().text).empty()) m_lines.push_back(Line{});
            m_lines.push_back(Line{"[" + section + "]", section, true, false, {}, {}});
            after = static_cast<int>(m_lines.size()) - 1;
        }
        // A key of no section goes before the first section line.
        if (after < 0) {
            while (after + 1 < static_cast<int>(m_lines.size()) && !m_lines[static_cast<size_t>(after + 1)].isSection)
                ++after;
        }
        m_lines.insert(m_lines.begin() + after + 1, Line{text, section, false, true, key, value});
    }
    // An insertion shifts the numbers of the lines below it, so entries and problems are built
    // anew.
    Parse();
}

std::string IniText::Bytes() const
{
    std::string bytes = m_bom;
    for (const Line& l : m_lines)
        bytes += l.text + "\n";
    return bytes;
}

IniLoad LoadIniFile(const std::string& path, IniText& out)
{
    out = IniText{};
    std::error_code error;
    // With an error code status does not throw. Only not_found counts as Missing; other failures
    // are left for Open to meet and end as Unreadable.
    const std::filesystem::file_status status = std::filesystem::status(PathOf(path), error);
    if (status.type() == std::filesystem::file_type::not_found) return IniLoad::Missing;
    StdioFile file;
    if (!file.Open(path, StdioFile::ReadExisting)) return IniLoad::Unreadable;
    std::vector<std::string> lines;
    size_t bytes = 0;
    Text line;
    while (file.ReadString(line)) {
        // The 1 stands for the line end. out was emptied at the start and is filled only after the
        // loop, so a text that is too large leaves nothing behind.
        bytes += line.bytes().size() + 1;
        if (bytes > kLargestText) return IniLoad::Unreadable;
        lines.push_back(std::move(line.bytes()));
    }
    out = IniText::FromLines(std::move(lines));
    return IniLoad::Read;
}

bool SaveIniFile(const std::string& path, const IniText& text, FileFailure* failure, std::string* systemReason)
{
    StdioFile file;
    bool saved = file.Open(path, StdioFile::WriteTruncate);
    if (saved) {
        file.Write(text.Bytes());
        // Close has the last word on success, so its result replaces that of Open.
        saved = file.Close();
    }
    if (failure != nullptr) *failure = file.LastFailure();
    if (systemReason != nullptr) *systemReason = file.SystemReason();
    return saved;
}
