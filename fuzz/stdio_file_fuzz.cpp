// The text-mode file of the two saved texts: what is written is stored with
// every LF as CR LF, and reading any file gives back every byte except the
// line ends (NUL bytes, lone CRs and a last line without a line end included).
#include "fuzz_check.h"
#include "platform/stdio_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace
{

// One folder for the whole run, removed at exit.
struct Folder {
    std::string path;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "k360-fuzz-XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every LF not already after a CR becomes CR LF.
std::string AsStored(const std::string& bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
        out += bytes[i];
    }
    return out;
}

void CheckWrite(const std::string& path, const std::string& bytes)
{
    {
        StdioFile file;
        FUZZ_CHECK(file.Open(path, StdioFile::WriteTruncate));
        file.Write(Text(bytes));
    }
    std::string expected;
    for (char c : bytes) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    FUZZ_CHECK(Slurp(path) == expected);
}

void CheckRead(const std::string& path, const std::string& stored)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
    }
    StdioFile file;
    FUZZ_CHECK(file.Open(path, StdioFile::ReadCreate));
    std::vector<std::string> lines;
    Text line;
    while (file.ReadString(line)) {
        FUZZ_CHECK(line.bytes().find('\n') == std::string::npos);
        lines.push_back(line.bytes());
        FUZZ_CHECK(lines.size() <= stored.size());
    }
    // Joined again with CR LF, the lines are the file with its line ends made CR LF.
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i == 0 ? "" : "\r\n") + lines[i];
    if (!stored.empty() && stored.back() == '\n') joined += "\r\n";
    FUZZ_CHECK(joined == AsStored(stored));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool reading = in.ConsumeBool();
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    static const Folder folder;
    const std::string path = folder.path + "/digitalserial.txt";
    if (reading)
        CheckRead(path, bytes);
    else
        CheckWrite(path, bytes);

    // A missing file opened for reading is created empty and reads no line.
    std::filesystem::remove(path);
    StdioFile missing;
    FUZZ_CHECK(missing.Open(path, StdioFile::ReadCreate));
    Text line;
    FUZZ_CHECK(!missing.ReadString(line));
    FUZZ_CHECK(std::filesystem::exists(path));
    return 0;
}
