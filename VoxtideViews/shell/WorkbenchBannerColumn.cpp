/*
 * Keeps two banners and an optional find bar in step with the state they show. Changes in either
 * area go through the scheduler to refresh, which has refreshRow create, update or retire each
 * banner. Animations then move a banner's presence between 0 and 1, and a banner that has left is
 * deleted when its animation finishes. Padding and visibility are worked out again after each of
 * these steps, from the rows that still exist.
 */
#include "shell/WorkbenchBannerColumn.h"

#include "kit/AccessibilityAnnouncement.h"
#include "kit/ShellAnimation.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchBanner.h"
#include "library/WorkbenchLibraryState.h"
#include "workbench/WorkbenchBannerContent.h"
#include "workspace/AccountWorkspace.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

WorkbenchBannerColumn::WorkbenchBannerColumn(AccountWorkspace &account, const WorkbenchLibraryState &library,
                                             std::function<void()> dismissNotice,
                                               QWidget *parent)
    : QWidget(parent)
    , m_account(account)
    , m_library(library)
    , m_dismissNotice(std::move(dismissNotice))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setSpacing(spacing);
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(&m_account.banner(), &WorkbenchBannerState::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&m_library, &WorkbenchLibraryState::changed, m_refresh, &RefreshScheduler::schedule);
    // Runs directly, so messages set before the column existed are picked up without waiting for a
    // change.
    refresh();
}

WorkbenchBannerColumn::~WorkbenchBannerColumn() = default;

WorkbenchBanner *WorkbenchBannerColumn::errorBanner() const
{
    return m_errorRow.banner;
}

WorkbenchBanner *WorkbenchBannerColumn::noticeBanner() const
{
    return m_noticeRow.banner;
}

void WorkbenchBannerColumn::setFindBar(QWidget *findBar)
{
    // Without this return, passing the current bar again would delete it and then add the dangling
    // pointer to the layout.
    if (m_findBar == findBar)
        return;
    delete m_findBar;
    m_findBar = findBar;
    if (findBar)
        m_layout->addWidget(findBar, 0, Qt::AlignHCenter);
    refresh();
}

void WorkbenchBannerColumn::setFindBarOpen(bool open)
{
    // Kept even without a find bar, so a bar set later takes up the state given here.
    m_findBarOpen = open;
    refresh();
}

void WorkbenchBannerColumn::refresh()
{
    refreshRow(m_errorRow, m_account.banner().bannerError.get());
    refreshRow(m_noticeRow, m_library.libraryNotice.get());
    if (m_findBar)
        m_findBar->setVisible(m_findBarOpen);
    refreshPadding();
}

void WorkbenchBannerColumn::refreshRow(Row &row, const std::optional<QString> &message)
{
    // The rows are told apart by address, so callers must pass the members themselves, never a
    // copy.
    const bool isError = &row == &m_errorRow;
    if (message) {
        if (!row.banner) {
            row.banner = makeBanner(row);
            row.banner->setPresence(0);
        }
        if (isError)
            static_cast<WorkbenchErrorBanner *>(row.banner.data())->setMessage(*message);
        else
            static_cast<LibraryNoticeBanner *>(row.banner.data())->setMessage(*message);
        // An entry already under way goes on: a second refresh must not start it over.
        const bool entering = row.animation && row.animation->state() == QAbstractAnimation::Running;
        // A new banner at 0 enters, and one caught leaving at 0.4 turns back from 0.4 to 1. A
        // running animation alone does not prove an entry, which is why `leaving` is tested first.
        if (row.leaving || (row.banner->presence() < 1 && !entering)) {
            row.leaving = false;
            animate(row, 1);
        }
        // A banner that comes, or says something else, is read out once, wherever the
        // focus is: an error with its "Error: ", a notice as it stands, and each notice
        // posted anew, also with the same text. One there as the window opens is read with
        // the window.
        const QString said = isError ? row.banner->content().accessibilityLabel() : *message;
        const qint64 serial = isError ? 0 : m_library.libraryNoticeSerial.get();
        // Both values are stored even while the window is hidden, so a later refresh does not
        // announce an old message. Two separate statements make sure that both exchanges run.
        const bool isNew = std::exchange(row.said, said) != said;
        const bool isReposted = std::exchange(row.saidSerial, serial) != serial;
        if ((isNew || isReposted) && window()->isVisible())
            announceForAccessibility(this, said);
    } else {
        // Cleared as the message goes, not when the fade ends, so the same text coming back during
        // the fade is announced again.
        row.said.clear();
        row.saidSerial = -1;
        // Further refreshes during the fade must not restart it.
        if (row.banner && !row.leaving) {
            row.leaving = true;
            animate(row, 0);
        }
    }
}

WorkbenchBanner *WorkbenchBannerColumn::makeBanner(const Row &row)
{
    WorkbenchBanner *banner = nullptr;
    int index = 0;
    if (&row == &m_errorRow) {
        banner = new WorkbenchErrorBanner(QString(), this);
        connect(banner, &WorkbenchBanner::dismissRequested, this, [this] { m_account.dismissBanner(); });
    } else {
        banner = new LibraryNoticeBanner(QString(), this);
        connect(banner, &WorkbenchBanner::dismissRequested, this, [this] { m_dismissNotice(); });
        // With an error banner present, even one fading out, the notice goes in at 1, otherwise at
        // 0. The find bar is appended, so it stays below both.
        index = m_errorRow.banner ? 1 : 0;
    }
    connect(banner, &WorkbenchBanner::openSettingsRequested, this, &WorkbenchBannerColumn::openURLRequested);
    connect(banner, &WorkbenchBanner::signInRequested, this, &WorkbenchBannerColumn::signInRequested);
    m_layout->insertWidget(index, banner, 0, Qt::AlignHCenter);
    return banner;
}

void WorkbenchBannerColumn::animate(Row &row, qreal to)
{
    // Two animations must not drive one banner; the new one starts from the presence the old one
    // reached, so a reversal does not jump.
    if (row.animation)
        row.animation->stop();
    delete row.animation;

    auto *animation = new QVariantAnimation(this);
    ShellAnimation::forReduceMotion(ViewEnvironment::of(this).reduceMotion()).applyTo(*animation);
    animation->setStartValue(row.banner->presence());
    animation->setEndValue(to);
    QPointer<WorkbenchBanner> banner = row.banner;
    connect(animation, &QVariantAnimation::valueChanged, this, [banner](const QVariant &value) {
        if (banner)
            banner->setPresence(value.toReal());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, &row, to] {
        // Only a completed exit deletes the banner. Deleting it clears the QPointer, so
        // refreshPadding no longer counts the row and the next message makes a new banner.
        if (to == 0 && row.leaving && row.banner) {
            delete row.banner;
            row.leaving = false;
            refreshPadding();
        }
    });
    row.animation = animation;
    animation->start();
}

void WorkbenchBannerColumn::refreshPadding()
{
    // A fading banner still counts, so the padding stays until it is deleted; a closed find bar
    // does not.
    const bool showsRow = m_errorRow.banner || m_noticeRow.banner || (m_findBar && m_findBarOpen);
    const int vertical = showsRow ? verticalPadding : 0;
    m_layout->setContentsMargins(horizontalPadding, vertical, horizontalPadding, vertical);
    // An empty column takes no room at all.
    setVisible(showsRow);
}
