#include "app/ChannelSetting.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <optional>

#include "core/midi/ChannelRip.h"

namespace {

const QString kRipChannelKey = QStringLiteral("rip/channel");
const QString kChannelsOpenKey = QStringLiteral("view/channelsOpen");
// $XDG_CONFIG_HOME/<desktop id>/vorlane.conf, where the desktop looks for an
// application's settings.
const QString kSettingsFolder = QStringLiteral(VORLANE_DESKTOP_ID);
const QString kSettingsName = QStringLiteral("vorlane.conf");

// The settings file, unless something that is no regular file holds its name:
// QSettings reads its file as it is made, and would wait forever on a named
// pipe there. Such a thing is neither read nor written, and the defaults hold.
std::optional<QString> SettingsFile() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QLatin1Char('/') + kSettingsFolder + QLatin1Char('/') + kSettingsName;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

int RememberedRipChannel() {
    const std::optional<QString> file = SettingsFile();
    if (!file) {
        return vorlane::kMelodyChannel;
    }
    bool isNumber = false;
    const QSettings settings(*file, QSettings::IniFormat);
    const int channel = settings.value(kRipChannelKey).toInt(&isNumber);
    // A setting edited by hand into something else is no choice at all.
    return isNumber && channel >= 1 && channel <= 16 ? channel : vorlane::kMelodyChannel;
}

void RememberRipChannel(int channel) {
    if (const std::optional<QString> file = SettingsFile()) {
        QSettings settings(*file, QSettings::IniFormat);
        settings.setValue(kRipChannelKey, channel);
    }
}

bool RememberedChannelsOpen() {
    const QSettings settings(kSettingsFolder, kSettingsName);
    return settings.value(kChannelsOpenKey, false).toBool();
}

void RememberChannelsOpen(bool open) {
    QSettings settings(kSettingsFolder, kSettingsName);
    settings.setValue(kChannelsOpenKey, open);
}
