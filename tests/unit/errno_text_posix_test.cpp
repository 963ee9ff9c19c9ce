// The system's words for a failure on Linux: glibc's Chinese messages where
// the zh_CN.UTF-8 locale is installed, in CP936 as the boxes take them,
// whatever the user's locale; English where it is not.
#include "platform/encoding.h"
#include "platform/posix/errno_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace
{

bool ChineseLocaleInstalled()
{
    const locale_t l = newlocale(LC_ALL_MASK, "zh_CN.UTF-8", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) return false;
    freelocale(l);
    return true;
}

// Sets an environment variable for the scope, as it was afterwards.
class EnvironmentValue
{
  public:
    EnvironmentValue(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvironmentValue()
    {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(ErrnoText, ChineseWhereTheSystemHasTheTranslationWhateverTheUsersLocale)
{
    if (!ChineseLocaleInstalled())
        GTEST_SKIP() << "the zh_CN.UTF-8 locale is not installed (scripts/install-deps test installs locales-all)";
    const EnvironmentValue lang("LANG", "de_DE.UTF-8"), all("LC_ALL", "C");
    const struct {
        const char* language; // LANGUAGE, the list gettext prefers to the locale
        int error;
        const char* text;
    } cases[] = {
        {nullptr, EIO, "输入/输出错误"},
        {nullptr, ENOENT, "没有那个文件或目录"},
        {"", EACCES, "权限不够"},
        {"zh_CN:en", EIO, "输入/输出错误"},
        // A list that puts another language first would give words CP936
        // cannot hold: English, as without the translation.
        {"de", EIO, "Input/output error"},
        {"fr:zh_CN", EIO, "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "(LANGUAGE unset)");
        const EnvironmentValue language("LANGUAGE", c.language);
        EXPECT_EQ(Cp936ToUtf8(ErrnoText(c.error)), c.text);
        EXPECT_EQ(ErrnoText(c.error), Utf8ToCp936(c.text)) << "not CP936";
    }
}

TEST(ErrnoText, EnglishWithoutTheLocale)
{
    const EnvironmentValue language("LANGUAGE", nullptr);
    EXPECT_EQ(ErrnoTextIn(EIO, "xx_NONE.UTF-8"), "Input/output error");
    EXPECT_EQ(ErrnoTextIn(ENOENT, "xx_NONE.UTF-8"), "No such file or directory");
    EXPECT_EQ(ErrnoTextIn(99999, "xx_NONE.UTF-8"), "Unknown error 99999");
}

} // namespace
