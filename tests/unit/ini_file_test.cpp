// The INI reader and writer on real files: what it keeps, what it reports.
#include "platform/ini_file.h"

#include "stdio_file_fixture.h"

namespace
{

using IniFileTest = StdioFileTest;

// A fatal ASSERT can't be used in a function that returns a value, so a failed load is only
// recorded and the test goes on with the text as it is.
IniText Loaded(const std::string& path)
{
    IniText ini;
    EXPECT_EQ(LoadIniFile(path, ini), IniLoad::Read);
    return ini;
}

// Each case loads a file, sets two values, saves and compares the whole file byte for byte. A line
// that is set loses its indent and the spaces around the equals sign, other lines keep theirs, and
// all line ends come out as CR LF, even where the input had a bare LF.
TEST_F(IniFileTest, ARewriteChangesOnlyTheValuesSet)
{
    // These bytes are not valid UTF-8, so a rewrite that converted or checked the encoding would
    // damage them.
    const std::string cp936Value = "\xB5\xE7\xCC\xA8"; // 电台
    const struct {
        const char* what;
        std::string before;
        std::string after; // the file once port=COM3 [k360] and level=2 [radio] are set
    } cases[] = {
        {"a new file", "", "[k360]\r\nport=COM3\r\n\r\n[radio]\r\nlevel=2\r\n"},
        {"comments, unknown keys, blank lines and their order stay",
         "; kept\r\n[k360]\r\nvolume = 11 \r\n  port = COM1\r\n# also kept\r\n\r\n[other]\r\nname=" + cp936Value +
             "\r\n",
         "; kept\r\n[k360]\r\nvolume = 11 \r\nport=COM3\r\n# also kept\r\n\r\n[other]\r\nname=" + cp936Value +
             "\r\n\r\n[radio]\r\nlevel=2\r\n"},
        {"a new key goes after the section's last key, before what follows it",
         "[radio]\nchannel=1\n\n; next\n[k360]\nbaud=9600\n",
         "[radio]\r\nchannel=1\r\nlevel=2\r\n\r\n; next\r\n[k360]\r\nbaud=9600\r\nport=COM3\r\n"},
        {"a comment after a value stays", "[radio]   ; the radio\nlevel = 1   ; 1-3\n[k360]\n",
         "[radio]   ; the radio\r\nlevel=2   ; 1-3\r\n[k360]\r\nport=COM3\r\n"},
        {"the last of two values is the one set", "[k360]\nport=COM1\nport=COM2\n",
         "[k360]\r\nport=COM1\r\nport=COM3\r\n\r\n[radio]\r\nlevel=2\r\n"},
        {"a UTF-8 byte order mark stays", "\xEF\xBB\xBF[radio]\nlevel=1",
         "\xEF\xBB\xBF[radio]\r\nlevel=2\r\n\r\n[k360]\r\nport=COM3\r\n"},
        {"a UTF-16 text is written anew", std::string("\xFF\xFE[\0k\0]\0", 8), "[k360]\r\nport=COM3\r\n\r\n[radio]\r\nlevel=2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.before);
        IniText ini = Loaded(Path());
        // The order matters for the expected texts: a section that isn't there yet is appended
        // when its key is set, so an empty file gets [k360] before [radio].
        ini.Set("k360", "port", "COM3");
        ini.Set("radio", "level", "2");
        ASSERT_TRUE(SaveIniFile(Path(), ini));
        EXPECT_EQ(Bytes(), c.after);
        // Reading the saved file again shows that setting and finding agree on duplicates: of
        // port=COM1 and port=COM2 the second was changed, and the second is what is found.
        EXPECT_EQ(Loaded(Path()).Find("k360", "port")->value, "COM3");
    }
}

TEST_F(IniFileTest, EntriesAndProblemsNameTheirLines)
{
    Put("top=1\n[radio]\n channel = 2 \nbaud\n[oops\n=5\nchannel=3\n[frequencies]\nchannel=4\n; c=1\n");
    const IniText ini = Loaded(Path());
    EXPECT_FALSE(ini.IsUtf16());
    std::vector<std::string> entries;
    // Each entry becomes section|key|value|line, so one comparison covers contents and order. The
    // first starts with a bar because top=1 stands above any header and has an empty section name.
    for (const IniEntry& e : ini.Entries())
        entries.push_back(e.section + "|" + e.key + "|" + e.value + "|" + std::to_string(e.line));
    EXPECT_EQ(entries, (std::vector<std::string>{"|top|1|1", "radio|channel|2|3", "radio|channel|3|7",
                                                 "frequencies|channel|4|9"}));
    std::vector<std::string> problems;
    for (const IniProblem& p : ini.Problems())
        problems.push_back(p.what);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "line 4: \"baud\" is not a key=value line",
                            "line 5: \"[oops\" is not a [section] line",
                            "line 6: \"=5\" is not a key=value line",
                            "line 7: radio/channel is given again (first on line 3)",
                        }));
    EXPECT_EQ(ini.Find("radio", "channel")->value, "3") << "the later value is found";
    // The empty section name means only the keys above the first header; it is not a search
    // through all sections.
    EXPECT_EQ(ini.Find("", "channel"), nullptr);
}

TEST_F(IniFileTest, AFileThatIsNoTextIsToldApart)
{
    // One object goes through all three failed loads, so the check for no entries below also shows
    // that none of them left anything behind.
    IniText ini;
    EXPECT_EQ(LoadIniFile(Path("none.ini"), ini), IniLoad::Missing);
    EXPECT_EQ(LoadIniFile(m_dir.string(), ini), IniLoad::Unreadable) << "a folder";
    // One byte more than 1 MiB.
    Put(std::string(1024 * 1024 + 1, 'x'));
    EXPECT_EQ(LoadIniFile(Path(), ini), IniLoad::Unreadable) << "larger than any settings text";
    EXPECT_TRUE(ini.Entries().empty());
    // Either byte order mark is enough to class the file as UTF-16. Such a file still loads as
    // Read but yields no entries, so a caller has to ask IsUtf16 to tell it from an empty one. The
    // length 8 is given because the text contains zeros.
    for (const std::string bom : {"\xFF\xFE", "\xFE\xFF"}) {
        Put(bom + std::string("[\0r\0]\0\n\0", 8));
        EXPECT_TRUE(Loaded(Path()).IsUtf16());
        EXPECT_TRUE(Loaded(Path()).Entries().empty());
    }
}

} // namespace
