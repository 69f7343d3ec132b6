/*
 * Turns a song's channel summaries and strips into table rows, and keeps the mute and solo flags
 * that decide what is silenced. SetSong builds the list mapping rows to channels, and lookups by
 * row go through ChannelAt, whose 0 means no such row. Flag edits, from a view through setData or
 * from direct calls, meet in SetFlag, which stores the flag before it signals. The flags are kept
 * by channel, so they outlast a change of song.
 */
#include "app/ChannelModel.h"

#include "core/midi/ChannelStrips.h"

namespace {

// Channels count from 1 and the arrays and sets from 0. Channel 0 would wrap to a huge index, so a
// result of ChannelAt must be tested before it comes here.
std::size_t Bit(int channel) {
    return static_cast<std::size_t>(channel - 1);
}

}  // namespace

QString MelodyMark(const vorlane::SMelody& melody, int channel) {
    switch (melody.RoleOf(channel)) {
        case vorlane::EMelodyRole::Melody:
            return QStringLiteral(" · melody");
        case vorlane::EMelodyRole::Doubling:
            return QStringLiteral(" · doubling");
        case vorlane::EMelodyRole::None:
            break;
    }
    return {};
}

QStringList DescribeChannelRow(const vorlane::SSongChannels& song, int channel) {
    const vorlane::SChannelSummary& summary = song.summaries[Bit(channel)];
    const vorlane::SChannelStrip& strip = song.strips[Bit(channel)];
    QString first = QStringLiteral("%1  %2").arg(channel).arg(QString::fromUtf8(
        summary.instrument.data(), static_cast<qsizetype>(summary.instrument.size())));
    first += MelodyMark(song.melody, channel);
    // Only the note count is certain to appear: an unnamed track or an empty strip adds no part,
    // and the join then leaves no stray separator.
    QStringList second;
    if (!summary.trackName.empty()) {
        second << QString::fromStdString(vorlane::ShownTrackName(summary.trackName));
    }
    second << (summary.notes == 1 ? QStringLiteral("1 note")
                                  : QStringLiteral("%1 notes").arg(summary.notes));
    if (!strip.IsEmpty()) {
        second << QString::fromLatin1(vorlane::KeyName(strip.lowestKey)) + QChar(0x2013) +
                      QString::fromLatin1(vorlane::KeyName(strip.highestKey));
    }
    return {first, second.join(QStringLiteral(" · "))};
}

CChannelModel::CChannelModel(QObject* parent) : QAbstractTableModel(parent) {}

void CChannelModel::SetSong(std::shared_ptr<const vorlane::SSongChannels> song) {
    // The song and the rows change together between the reset signals, so views drop their old
    // indexes. Rows exist only while m_song is set, which lets data() dereference it once
    // ChannelAt has found a channel.
    beginResetModel();
    m_song = std::move(song);
    m_rows.clear();
    for (int channel = 1; m_song && channel <= 16; ++channel) {
        if (!m_song->summaries[Bit(channel)].IsEmpty()) {
            m_rows.push_back(channel);
        }
    }
    endResetModel();
}

int CChannelModel::RowOf(int channel) const {
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row] == channel) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

int CChannelModel::ChannelAt(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)] : 0;
}

bool CChannelModel::IsMuted(int channel) const {
    return m_muted.test(Bit(channel));
}

void CChannelModel::SetMuted(int channel, bool muted) {
    SetFlag(m_muted, kMuteColumn, channel, muted);
}

void CChannelModel::SetSoloed(int channel, bool soloed) {
    SetFlag(m_soloed, kSoloColumn, channel, soloed);
}

// Shared by both flag columns; `flags` is the member that belongs to `column`. Setting a flag to
// the value it has emits nothing, so views and controls that echo each other's changes come to
// rest.
void CChannelModel::SetFlag(vorlane::CChannelSet& flags, int column, int channel, bool on) {
    if (flags.test(Bit(channel)) == on) {
        return;
    }
    flags.set(Bit(channel), on);
    // A channel without a row has no cell to refresh, but its flag still counts in Silenced(), so
    // SilenceChanged goes out either way.
    if (const int row = RowOf(channel); row >= 0) {
        emit dataChanged(index(row, column), index(row, column), {Qt::CheckStateRole});
    }
    emit SilenceChanged();
}

vorlane::CChannelSet CChannelModel::Silenced() const {
    // Mute wins over solo: with 2 muted and 2 and 4 soloed, ~m_soloed is every channel but 2 and
    // 4, and adding 2 leaves only 4 playing.
    return m_soloed.any() ? m_muted | ~m_soloed : m_muted;
}

int CChannelModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CChannelModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CChannelModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, which ChannelAt turns into 0, so it ends here too.
    const int channel = ChannelAt(index.row());
    if (channel == 0) {
        return {};
    }
    if (role == ChannelRole) {
        return channel;
    }
    switch (index.column()) {
        case kChannelColumn:
            return ChannelText(channel, role);
        case kStripColumn:
            if (role == StripRole) {
                // The pointer leads into the song held by m_song, so a receiver must not keep it
                // past the next SetSong.
                return QVariant::fromValue(&m_song->strips[Bit(channel)]);
            }
            if (role == Qt::AccessibleTextRole) {
                return tr("Where channel %1 plays").arg(channel);
            }
            return {};
        case kMuteColumn:
        case kSoloColumn: {
            const bool mute = index.column() == kMuteColumn;
            if (role == Qt::CheckStateRole) {
                return (mute ? m_muted : m_soloed).test(Bit(channel)) ? Qt::Checked : Qt::Unchecked;
            }
            if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
                return (mute ? tr("Mute channel %1") : tr("Solo channel %1")).arg(channel);
            }
            return {};
        }
        default:
            return {};
    }
}

QVariant CChannelModel::ChannelText(int channel, int role) const {
    const QStringList lines = DescribeChannelRow(*m_song, channel);
    if (role == Qt::DisplayRole) {
        return lines.join(QLatin1Char('\n'));
    }
    if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
        return tr("Channel %1").arg(lines.join(QStringLiteral(" · ")));
    }
    return {};
}

bool CChannelModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int channel = ChannelAt(index.row());
    if (channel == 0 || role != Qt::CheckStateRole) {
        return false;
    }
    // Only a full check turns the flag on; a partial one counts as off. The setters below emit
    // dataChanged themselves, and true is returned even when the flag already had that value.
    const bool on = value.toInt() == Qt::Checked;
    if (index.column() == kMuteColumn) {
        SetMuted(channel, on);
        return true;
    }
    if (index.column() == kSoloColumn) {
        SetSoloed(channel, on);
        return true;
    }
    return false;
}

Qt::ItemFlags CChannelModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == kMuteColumn || index.column() == kSoloColumn) {
        // Without this flag the standard delegate would show the check boxes but ignore clicks on
        // them.
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant CChannelModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kChannelColumn:
            return tr("Channel");
        case kStripColumn:
            return tr("Where it plays");
        case kMuteColumn:
            return tr("Mute");
        case kSoloColumn:
            return tr("Solo");
        default:
            return {};
    }
}
