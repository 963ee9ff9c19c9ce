#include "cli/report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace
{

std::string Pad(std::string text, size_t width)
{
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

std::string SettingsTableHeader()
{
    return Pad("port", 7) + Pad("serial_baud", 13) + Pad("channel", 9) + Pad("air_baud", 10) +
           "frequencies_mhz";
}

std::string SettingsTableRow(const std::string& port, const RadioSettings& s)
{
    std::string row = Pad(port, 7) + Pad(std::to_string(s.serialBaud), 13) +
                      Pad(std::to_string(s.channel), 9) + Pad(std::to_string(s.airBaud), 10);
    for (size_t i = 0; i < s.frequenciesMhz.size(); ++i)
        row += (i == 0 ? "" : " ") + FormatMhz(s.frequenciesMhz[i]);
    return row;
}

std::string SettingsJson(const std::string& port, const RadioSettings& s)
{
    QJsonArray mhz;
    for (double f : s.frequenciesMhz)
        mhz.append(f);
    QJsonObject o;
    o["port"] = QString::fromStdString(port);
    o["serial_baud"] = s.serialBaud;
    o["channel"] = s.channel;
    o["frequencies_mhz"] = mhz;
    o["air_baud"] = s.airBaud;
    return Compact(o);
}

std::string FailureJson(const std::string& port, const std::string& failure)
{
    QJsonObject o;
    o["port"] = QString::fromStdString(port);
    o["error"] = QString::fromStdString(failure);
    return Compact(o);
}

std::string ChangesText(const std::vector<SettingChange>& changes)
{
    if (changes.empty()) return "unchanged";
    std::string text;
    for (const SettingChange& c : changes)
        text += (text.empty() ? "" : "; ") + c.field + " " + c.from + " -> " + c.to;
    return text;
}

std::string DifferencesText(const std::vector<SettingChange>& changes)
{
    std::string text;
    for (const SettingChange& c : changes)
        text += (text.empty() ? "" : "; ") + c.field + " radio " + c.from + ", profile " + c.to;
    return text;
}

std::string ResultLine(const std::string& port, const std::string& word, const std::string& details)
{
    return details.empty() ? Pad(port, 7) + word : Pad(port, 7) + Pad(word, 9) + details;
}
