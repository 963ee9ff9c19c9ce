#include "qt/widget_text.h"

#include "platform/encoding.h"

QString ToQString(const Text& text)
{
    return QString::fromStdString(Cp936ToUtf8(text.bytes()));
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
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}
