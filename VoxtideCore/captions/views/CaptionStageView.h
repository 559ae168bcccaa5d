#pragma once

#include "captions/CaptionPairsCache.h"
#include "captions/CaptionScrollRequest.h"
#include "captions/CaptionStyle.h"
#include "captions/CaptionTimelinePair.h"
#include "insights/LiveOutline.h"
#include "model/LanguageCode.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>

// The scrolling list of caption rows on the live page (live mode) and on a recording's
// page (playback mode). Each row shows an optional time stamp, the source line and the
// translation. While it follows, the stage keeps the newest row (live) or the playing row
// (playback) in view; scrolling away by hand stops that, and the jump button brings it
// back. It tints find matches, marks the playing row and the rows the live outline flags.
//
// The host sets the inputs after every change of its state; setting an unchanged input
// costs a comparison. The rows live in a list model: a caption appended to a growing
// transcript inserts or updates that row alone, and only visible rows are painted.
// Main thread only.
class CaptionStageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionStageView)

public:
    // Live (a running session; paused or not) or playback (a recording being replayed, with
    // the row at the playback position when there is one).
    struct Mode
    {
        enum class Kind { live, playback };
        Kind kind = Kind::live;
        bool isPaused = false;                // live only
        std::optional<QString> currentPairID; // playback only

        [[nodiscard]] static Mode live(bool isPaused) { return {Kind::live, isPaused, std::nullopt}; }
        [[nodiscard]] static Mode playback(std::optional<QString> currentPairID)
        {
            return {Kind::playback, false, std::move(currentPairID)};
        }
        friend bool operator==(const Mode &, const Mode &) = default;
    };

    // The id of the invisible anchor under the last row.
    static constexpr QStringView bottomID = u"caption-stage-bottom";

    explicit CaptionStageView(QWidget *parent = nullptr);
    ~CaptionStageView() override;

    // The rows, oldest first. `change` says how they differ from the rows set before (the
    // model's pairs cache reports it), so that only the changed rows are copied and
    // redrawn; without it the stage finds the difference itself.
    void setPairs(std::span<const CaptionTimelinePair> pairs, const CaptionPairsChange &change);
    void setPairs(std::span<const CaptionTimelinePair> pairs);
    void setMode(const Mode &mode);
    void setLanguages(LanguageCode sourceLanguage, LanguageCode targetLanguage);
    void setFindMatches(QSet<QString> matchIDs, std::optional<QString> currentMatchID);
    // The host's follow flag; the stage reports its own changes through
    // followingLatestChanged() and applies the host's through this.
    void setFollowingLatest(bool following);
    [[nodiscard]] bool isFollowingLatest() const;
    // Called with a row's start when its time stamp is activated; none makes them inert.
    void setTimestampTapHandler(std::function<void(qint64 startMs)> handler);
    void setScrollRequest(std::optional<CaptionScrollRequest> request);
    void setHighlights(CaptionHighlights highlights, LiveOutlineTagMeaning meaning);
    void setCaptionStyle(const CaptionStyle &style);

    [[nodiscard]] qsizetype rowCount() const;
    // The jump button ("Latest" or "Current"), shown while the stage does not follow.
    [[nodiscard]] QWidget *jumpButton() const;

Q_SIGNALS:
    // The stage changed the follow flag (the reader scrolled, a find match or a scroll
    // request moved the list, the jump button, the reader left the list alone).
    void followingLatestChanged(bool following);

private:
    class Private;
    std::unique_ptr<Private> d;
};
