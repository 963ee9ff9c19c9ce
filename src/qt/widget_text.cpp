/*
 * Converts between CP936 bytes and Qt strings by way of UTF-8, and rewrites line breaks for the
 * edits. ForEditing and FromEditing are a pair: the symbol one puts in for a lone CR, the other
 * turns back.
 */
#include "qt/widget_text.h"

#include "platform/encoding.h"

namespace
{

constexpr char16_t kCarriageReturnSymbol = 0x240D;

} // namespace

QString FromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ToQString(const Text& text)
{
    return FromUtf8(Cp936ToUtf8(text.bytes(), LoneBytes::Carry));
}

QString ToDisplayQString(const Text& text)
{
    return FromUtf8(Cp936ToUtf8(text.bytes(), LoneBytes::Replace));
}

Text FromQString(const QString& text)
{
    return Text(Utf8ToCp936(text.toStdString()));
}

QString WithNewlines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString WithCrLf(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // A CR LF already here would become CR CR LF, so the text must come in with bare breaks.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString ForEditing(const QString& text)
{
    QString shown = text;
    // Pairs go first, so that only lone CRs become the symbol.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QChar(kCarriageReturnSymbol));
    return shown;
}

QString FromEditing(QString text)
{
    text = WithCrLf(std::move(text));
    text.replace(QChar(kCarriageReturnSymbol), QLatin1Char('\r'));
    return text;
}
