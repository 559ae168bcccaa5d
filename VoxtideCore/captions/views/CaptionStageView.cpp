#include "captions/views/CaptionStageView.h"

// Placeholder until the stage lands.
class CaptionStageView::Private
{
public:
    bool following = true;
    qsizetype rows = 0;
};

CaptionStageView::CaptionStageView(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
}

CaptionStageView::~CaptionStageView() = default;

void CaptionStageView::setPairs(std::span<const CaptionTimelinePair> pairs, const CaptionPairsChange &)
{
    d->rows = qsizetype(pairs.size());
}

void CaptionStageView::setPairs(std::span<const CaptionTimelinePair> pairs)
{
    d->rows = qsizetype(pairs.size());
}

void CaptionStageView::setMode(const Mode &) {}
void CaptionStageView::setLanguages(LanguageCode, LanguageCode) {}
void CaptionStageView::setFindMatches(QSet<QString>, std::optional<QString>) {}
void CaptionStageView::setFollowingLatest(bool following) { d->following = following; }
bool CaptionStageView::isFollowingLatest() const { return d->following; }
void CaptionStageView::setTimestampTapHandler(std::function<void(qint64)>) {}
void CaptionStageView::setScrollRequest(std::optional<CaptionScrollRequest>) {}
void CaptionStageView::setHighlights(CaptionHighlights, LiveOutlineTagMeaning) {}
void CaptionStageView::setCaptionStyle(const CaptionStyle &) {}
qsizetype CaptionStageView::rowCount() const { return d->rows; }
QWidget *CaptionStageView::jumpButton() const { return nullptr; }
