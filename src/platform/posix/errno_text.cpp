#include "platform/posix/errno_text.h"

#include "platform/encoding.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>

namespace
{

constexpr const char* kChineseLocale = "zh_CN.UTF-8";

std::string EnglishText(int error)
{
    const char* text = strerrordesc_np(error);
    return text ? text : "Unknown error " + std::to_string(error);
}

// gettext prefers the languages of LANGUAGE to the locale's own: a German
// user's list would give German text, which CP936 cannot hold. The locale's
// catalogue is used only when that list does not come first.
bool LanguageListPutsFirst(std::string_view localeName)
{
    const char* list = std::getenv("LANGUAGE");
    if (list == nullptr || *list == '\0') return true;
    const std::string_view first = std::string_view(list).substr(0, std::string_view(list).find(':'));
    const std::string_view language = localeName.substr(0, localeName.find('.'));
    return first.substr(0, first.find('.')) == language;
}

std::string TextIn(int error, locale_t locale, std::string_view localeName)
{
    if (locale == static_cast<locale_t>(nullptr) || !LanguageListPutsFirst(localeName)) return EnglishText(error);
    // The locale's codeset is UTF-8, whatever the process's own locale is.
    return Utf8ToCp936(strerror_l(error, locale));
}

} // namespace

std::string ErrnoText(int error)
{
    // Made once and kept for the process: every thread may ask at once.
    static const locale_t chinese = newlocale(LC_ALL_MASK, kChineseLocale, static_cast<locale_t>(nullptr));
    return TextIn(error, chinese, kChineseLocale);
}

std::string ErrnoTextIn(int error, const char* localeName)
{
    const locale_t locale = newlocale(LC_ALL_MASK, localeName, static_cast<locale_t>(nullptr));
    std::string text = TextIn(error, locale, localeName);
    if (locale != static_cast<locale_t>(nullptr)) freelocale(locale);
    return text;
}
