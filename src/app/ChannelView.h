#pragma once

#include <QTableView>
#include <cstdint>

class CChannelModel;
class CStripDelegate;

// The song's channels at once, a row each (CChannelModel): what each plays,
// its strip with the play position across all strips, its Mute and Solo. A
// click on a strip jumps there; the arrows move between rows and cells, Space
// ticks the Mute or Solo at hand, and M and S tick the current row's.
class CChannelView : public QTableView {
    Q_OBJECT

  public:
    explicit CChannelView(QWidget* parent = nullptr);

    void SetChannelModel(CChannelModel* model);
    // The play position over the song's length, both in milliseconds.
    void ShowPosition(std::int32_t positionMs, std::int32_t lengthMs);
    // Makes the channel's row the current one (no row: none is).
    void ShowChosen(int channel);

  signals:
    // A click on a strip asked for playback to move to `positionMs`.
    void SeekRequested(std::int32_t positionMs);
    // The person made the row of `channel` the current one.
    void ChannelChosen(int channel);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void Toggle(int column);

    CChannelModel* m_model = nullptr;
    CStripDelegate* m_delegate;
    std::int32_t m_lengthMs = 0;
    bool m_showingChosen = false;  // the current row moves for the chooser, not the person
};
