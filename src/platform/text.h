// CP936 byte strings and the string operations the dialog uses.
//
// A Text holds bytes, not characters: a Chinese character is two bytes, as in
// the ANSI program the dialog logic comes from. Conversion to UTF-8 happens only
// at the widget boundary (encoding.h). UI literals are written in the source as
// UTF-8 and converted once with Ui().
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

class Text
{
  public:
    Text() = default;
    Text(const char* bytes) : m_bytes(bytes ? bytes : "") {}
    Text(std::string bytes) : m_bytes(std::move(bytes)) {}
    Text(std::string_view bytes) : m_bytes(bytes) {}
    Text(const char* bytes, int count) : m_bytes(bytes, static_cast<size_t>(count)) {}

    int GetLength() const { return static_cast<int>(m_bytes.size()); }
    bool IsEmpty() const { return m_bytes.empty(); }
    void Empty() { m_bytes.clear(); }
    const char* c_str() const { return m_bytes.c_str(); }
    const std::string& bytes() const { return m_bytes; }
    std::string& bytes() { return m_bytes; }
    char operator[](int index) const { return m_bytes[static_cast<size_t>(index)]; }

    // Index of the first occurrence of sub at or after start, or -1.
    int Find(const Text& sub, int start = 0) const;
    int Find(char c, int start = 0) const;
    // The first / last n bytes (all of them when n exceeds the length, none when n <= 0).
    Text Left(int n) const;
    Text Right(int n) const;
    // From first to the end, or count bytes from first.
    Text Mid(int first) const;
    Text Mid(int first, int count) const;

    // Strip white space (space, \t, \n, \v, \f, \r).
    Text& TrimLeft();
    Text& TrimRight();
    // Strip every leading / trailing byte that is one of the bytes of set.
    Text& TrimLeft(const char* set);
    Text& TrimRight(const char* set);

    // printf-style formatting. Like MFC's CString, the result ends
    // at its first zero byte, so Format("%c", 0) gives an empty text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    Text& operator+=(const Text& other)
    {
        m_bytes += other.m_bytes;
        return *this;
    }
    Text& operator+=(const char* other)
    {
        m_bytes += other;
        return *this;
    }
    Text& operator+=(char c)
    {
        m_bytes += c;
        return *this;
    }
    friend Text operator+(Text a, const Text& b)
    {
        a += b;
        return a;
    }
    friend bool operator==(const Text& a, const Text& b) { return a.m_bytes == b.m_bytes; }

  private:
    std::string m_bytes;
};

// A text built with Format in one call.
Text FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// C library conversions, independent of the process locale:
// leading white space skipped, optional sign, leading digits; 0 when there are none.
// AtoI saturates out-of-range values at INT_MIN / INT_MAX (no UB, no wrap-around).
// AtoF reads decimal notation only (no hex, "inf" or "nan"); beyond the range
// of a double it gives +-HUGE_VAL, below it 0.
int AtoI(const Text& text);
double AtoF(const Text& text);

// A UI literal written as UTF-8 in the source, as CP936 bytes.
Text Ui(std::string_view utf8);
