#pragma once

#include <QAbstractTableModel>
#include <array>
#include <memory>
#include <vector>

#include "core/midi/ChannelRip.h"
#include "core/song/SongChannels.h"

// The song's channels for the channel view: one row per channel that plays
// notes, in channel order, each with what it plays, its register, its melody
// mark, where in the song it plays (a strip), and its Mute and Solo. Mute and
// Solo belong to the channels, rows or not: the chosen channel's Mute is also
// the one beside the chooser.
class CChannelModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum EColumn { kChannelColumn, kStripColumn, kMuteColumn, kSoloColumn, kColumnCount };
    enum ERole {
        StripRole = Qt::UserRole + 1,  // const vorlane::SChannelStrip*, in the strip column
        ChannelRole,                   // the row's channel, 1 to 16
    };

    explicit CChannelModel(QObject* parent = nullptr);

    // A new song (none: no rows); Mute and Solo stay as they are.
    void SetSong(std::shared_ptr<const vorlane::SSongChannels> song);
    const vorlane::SSongChannels* Song() const { return m_song.get(); }

    int RowOf(int channel) const;  // -1 when the channel has no row
    int ChannelAt(int row) const;

    bool IsMuted(int channel) const;
    void SetMuted(int channel, bool muted);
    void SetSoloed(int channel, bool soloed);
    // What playback leaves out: the muted channels, and while any channel is
    // soloed every channel that is not.
    vorlane::CChannelSet Silenced() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  signals:
    // Mute or Solo changed: Silenced() is what playback leaves out now.
    void SilenceChanged();

  private:
    QVariant ChannelText(int channel, int role) const;
    void SetFlag(vorlane::CChannelSet& flags, int column, int channel, bool on);

    std::shared_ptr<const vorlane::SSongChannels> m_song;
    std::vector<int> m_rows;  // the channel of each row
    vorlane::CChannelSet m_muted;
    vorlane::CChannelSet m_soloed;
};

// What a channel's row says of it, one line each: "4  Flute · melody" and
// "Melody · 312 notes · C4–G5", the track name shown as the chooser shows it.
QStringList DescribeChannelRow(const vorlane::SSongChannels& song, int channel);
// The melody mark of a line: " · melody", " · doubling", or nothing.
QString MelodyMark(const vorlane::SMelody& melody, int channel);
