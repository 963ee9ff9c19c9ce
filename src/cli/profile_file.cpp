#include "cli/profile_file.h"

#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QString>

namespace
{

const QString kSerialBaudKey = QStringLiteral("radio/serial_baud");
const QString kChannelKey = QStringLiteral("radio/channel");
const QString kAirBaudKey = QStringLiteral("radio/air_baud");

QString FrequencyKey(int channel)
{
    return QString::fromStdString(FrequencyFieldName(channel));
}

QSet<QString> KnownKeys()
{
    QSet<QString> keys{kSerialBaudKey, kChannelKey, kAirBaudKey};
    for (int k = 1; k <= 8; ++k)
        keys.insert(FrequencyKey(k));
    return keys;
}

// A value of a field, as its text; false (with the error) when it is missing
// or is not one plain value.
bool ValueText(const QSettings& s, const QString& key, QString& out, std::string& error)
{
    if (!s.contains(key)) {
        error = key.toStdString() + ": missing";
        return false;
    }
    const QVariant v = s.value(key);
    if (v.typeId() != QMetaType::QString) {
        error = key.toStdString() + ": not a single value";
        return false;
    }
    out = v.toString().trimmed();
    return true;
}

bool IntValue(const QSettings& s, const QString& key, int& out, std::string& error)
{
    QString text;
    if (!ValueText(s, key, text, error)) return false;
    bool ok = false;
    out = text.toInt(&ok);
    if (!ok) error = key.toStdString() + ": \"" + text.toStdString() + "\" is not a whole number";
    return ok;
}

bool MhzValue(const QSettings& s, const QString& key, double& out, std::string& error)
{
    QString text;
    if (!ValueText(s, key, text, error)) return false;
    bool ok = false;
    out = text.toDouble(&ok); // the C locale's notation, whatever the user's
    if (!ok) error = key.toStdString() + ": \"" + text.toStdString() + "\" is not a frequency in MHz";
    return ok;
}

} // namespace

std::string LoadProfile(const std::string& path, RadioSettings& out)
{
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.exists()) return path + ": no such file";
    if (!info.isFile() || !info.isReadable()) return path + ": cannot be read";

    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) return path + ": not a profile (an INI text is expected)";
    const QSet<QString> known = KnownKeys();
    for (const QString& key : s.allKeys())
        if (!known.contains(key)) return key.toStdString() + ": unknown field";

    std::string error;
    RadioSettings r;
    if (!IntValue(s, kSerialBaudKey, r.serialBaud, error) || !IntValue(s, kChannelKey, r.channel, error) ||
        !IntValue(s, kAirBaudKey, r.airBaud, error))
        return error;
    for (int k = 1; k <= 8; ++k)
        if (!MhzValue(s, FrequencyKey(k), r.frequenciesMhz[static_cast<size_t>(k - 1)], error)) return error;
    out = r;
    return {};
}

std::string SaveProfile(const std::string& path, const RadioSettings& settings)
{
    QSettings s(QString::fromStdString(path), QSettings::IniFormat);
    s.clear(); // what the file held before goes
    s.setValue(kSerialBaudKey, settings.serialBaud);
    s.setValue(kChannelKey, settings.channel);
    s.setValue(kAirBaudKey, settings.airBaud);
    for (int k = 1; k <= 8; ++k)
        s.setValue(FrequencyKey(k),
                   QString::fromStdString(FormatMhz(settings.frequenciesMhz[static_cast<size_t>(k - 1)])));
    s.sync();
    if (s.status() != QSettings::NoError) return path + ": cannot be written";
    return {};
}
