#include "app/ChannelSetting.h"

#include <QSettings>
#include <QString>

#include "core/midi/ChannelRip.h"

namespace {

const QString kRipChannelKey = QStringLiteral("rip/channel");
const QString kChannelsOpenKey = QStringLiteral("view/channelsOpen");
// $XDG_CONFIG_HOME/<desktop id>/vorlane.conf, where the desktop looks for an
// application's settings.
const QString kSettingsFolder = QStringLiteral(VORLANE_DESKTOP_ID);
const QString kSettingsName = QStringLiteral("vorlane");

}  // namespace

int RememberedRipChannel() {
    bool isNumber = false;
    const QSettings settings(kSettingsFolder, kSettingsName);
    const int channel = settings.value(kRipChannelKey).toInt(&isNumber);
    // A setting edited by hand into something else is no choice at all.
    return isNumber && channel >= 1 && channel <= 16 ? channel : vorlane::kMelodyChannel;
}

void RememberRipChannel(int channel) {
    QSettings settings(kSettingsFolder, kSettingsName);
    settings.setValue(kRipChannelKey, channel);
}

bool RememberedChannelsOpen() {
    const QSettings settings(kSettingsFolder, kSettingsName);
    return settings.value(kChannelsOpenKey, false).toBool();
}

void RememberChannelsOpen(bool open) {
    QSettings settings(kSettingsFolder, kSettingsName);
    settings.setValue(kChannelsOpenKey, open);
}
