#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

#include "foundation/RefreshScheduler.h"

#include <optional>

class QVariantAnimation;
class QVBoxLayout;
class WorkbenchBanner;
class AccountWorkspace;
class WorkbenchLibraryState;

// The small column of messages at the top of every page of the main window's detail
// column, in this order: the model's error banner, the model's library notice, and the
// page's caption find bar when it has one. 8 apart, centred, 12 from the sides; 12 above
// and below while anything shows or the page's find bar is open, else it takes no height
// at all. A banner fades (and slides, unless Reduce Motion is on) in and out with the
// shell's animation; the error and the notice each animate on their own.
//
// Follows the banner and library areas; its close buttons clear the message they show,
// "Open Settings" of a permission error goes to the window (openURLRequested), and so does
// "Sign in" of an error that asks for an account (signInRequested).
// Main thread only; the areas must outlive the column.
class WorkbenchBannerColumn final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchBannerColumn)

public:
    static constexpr int spacing = 8;
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 12;

    // `dismissNotice` takes the library notice away (its banner's close button).
    WorkbenchBannerColumn(AccountWorkspace &account, const WorkbenchLibraryState &library,
                          std::function<void()> dismissNotice, QWidget *parent = nullptr);
    ~WorkbenchBannerColumn() override;

    // The calling page's find bar (the column takes it; null: none) and whether it is open.
    void setFindBar(QWidget *findBar);
    void setFindBarOpen(bool open);

    // The banners on screen now, also while they animate out; null while absent.
    [[nodiscard]] WorkbenchBanner *errorBanner() const;
    [[nodiscard]] WorkbenchBanner *noticeBanner() const;

    // Sets every row from the areas; runs by itself on their changes, once per turn of
    // the event loop.
    void refresh();

Q_SIGNALS:
    void openURLRequested(const QUrl &url);
    void signInRequested();

private:
    // One of the two banner rows: the banner while it shows or animates out.
    struct Row
    {
        QPointer<WorkbenchBanner> banner;
        QPointer<QVariantAnimation> animation;
        bool leaving = false;
        // What a screen reader was told of the banner since it came; empty while none shows.
        QString said;
        // The notice's serial when it was told: the same text posted again is said again.
        qint64 saidSerial = -1;
    };

    // Brings a banner with `message` in, changes the one there, or takes it out.
    void refreshRow(Row &row, const std::optional<QString> &message);
    [[nodiscard]] WorkbenchBanner *makeBanner(const Row &row);
    void animate(Row &row, qreal to);
    void refreshPadding();

    AccountWorkspace &m_account;
    const WorkbenchLibraryState &m_library;
    std::function<void()> m_dismissNotice;
    QVBoxLayout *m_layout;
    Row m_errorRow;
    Row m_noticeRow;
    QPointer<QWidget> m_findBar;
    bool m_findBarOpen = false;
    // Coalesces the changes the view follows into one refresh per turn of the event loop.
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
