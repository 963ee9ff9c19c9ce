/*
 * Makes a new file under a random hidden name next to a given path, leaving it to createNew to
 * refuse a name that is taken, and finds a path's folder by the same last separator.
 */
#include "platform/file_beside.h"

#include <random>

namespace
{

constexpr int kNameAttempts = 16;
constexpr const char* kSeparators = "/\\"; // a Windows path may use either

std::string TempNameBeside(const std::string& path)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    // Both bounds are inclusive and sizeof counts the closing zero: 37 - 2 = 35, the last letter's
    // index.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    const size_t slash = path.find_last_of(kSeparators);
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // "a/b.ini" becomes "a/.b.ini.", then eight random characters and ".tmp".
    std::string name = path.substr(0, nameAt) + "." + path.substr(nameAt) + ".";
    for (int i = 0; i < 8; ++i)
        name += kLetters[pick(random)];
    return name + ".tmp";
}

} // namespace

int CreateBeside(const FileCalls& calls, const std::string& path, std::string& made)
{
    int handle = -1;
    for (int attempt = 0; attempt < kNameAttempts && handle < 0; ++attempt) {
        made = TempNameBeside(path);
        handle = calls.createNew(made);
    }
    return handle;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}
