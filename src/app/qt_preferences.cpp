/*
 * Keeps typed preference values in one QSettings store, whose path is worked out once at
 * construction, so later changes to the environment do not move it. A write turns the value into a
 * QVariant and syncs before reporting success. A read has to recover the type, because what is
 * reloaded from disk arrives as text.
 */
#include "app/qt_preferences.h"

#include <QSettings>
#include <QVariant>

#include <cstdlib>

namespace panefit {

std::string QtPreferences::filePath(const std::string& identifier)
{
    std::string base;
    // An unset, empty or relative XDG_CONFIG_HOME falls through to HOME; with HOME unset too, the
    // path begins at /.config.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else
        base = std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config";
    return base + "/" + identifier + "/preferences.ini";
}

QtPreferences::QtPreferences(const std::string& identifier)
    : m_settings(std::make_unique<QSettings>(QString::fromStdString(filePath(identifier)), QSettings::IniFormat))
{
}

QtPreferences::~QtPreferences() = default;

std::optional<PreferenceValue> QtPreferences::value(const std::string& key)
{
    const QString k = QString::fromStdString(key);
    if (!m_settings->contains(k))
        return std::nullopt;
    const QVariant v = m_settings->value(k);
    // INI keeps no types: Booleans come back as the texts "true" and "false".
    switch (v.typeId()) {
    case QMetaType::Bool:
        return PreferenceValue(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return PreferenceValue(v.toLongLong());
    case QMetaType::Double:
        return PreferenceValue(v.toDouble());
    default:
        break;
    }
    // A number reloaded from the file also gets here, so 42 returns as the string "42", left for
    // the caller to interpret.
    const QString text = v.toString();
    if (text == QLatin1String("true"))
        return PreferenceValue(true);
    if (text == QLatin1String("false"))
        return PreferenceValue(false);
    return PreferenceValue(text.toStdString());
}

bool QtPreferences::setValue(const std::string& key, const PreferenceValue& value)
{
    QVariant v = std::visit(
        [](const auto& x) -> QVariant {
            using T = std::decay_t<decltype(x)>;
            // QSettings writes a QString as plain text, which it cannot do for a std::string
            // inside a QVariant.
            if constexpr (std::is_same_v<T, std::string>)
                return QString::fromStdString(x);
            else
                return QVariant::fromValue(x);
        },
        value);
    m_settings->setValue(QString::fromStdString(key), v);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

std::vector<std::string> QtPreferences::keys()
{
    std::vector<std::string> out;
    for (const QString& k : m_settings->allKeys())
        out.push_back(k.toStdString());
    return out;
}

} // namespace panefit
