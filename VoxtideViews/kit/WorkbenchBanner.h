#pragma once

#include "workbench/WorkbenchBannerContent.h"

#include <QUrl>
#include <QWidget>

class BannerMessageText;
class LineSymbol;
class QAbstractButton;

// A banner at the top of a main-window page: a symbol, the message (at most three lines,
// the whole of it as tooltip), for a permission error an "Open Settings" button, for an
// error that asks for an account a "Sign in" button, and a close button; padded 12 on a rounded glass card of radius 12, at most 760 wide. What
// it says comes from WorkbenchBannerContent; the page's banner column shows and hides it
// and wires its requests to the model and the settings opener.
//
// `presence` runs from 0 (gone) to 1 (in place) while the column brings it in or takes it
// out: a fade, with a slide from the top edge unless Reduce Motion is on.
//
// Main thread only.
class WorkbenchBanner : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchBanner)
    Q_PROPERTY(qreal presence READ presence WRITE setPresence)

public:
    ~WorkbenchBanner() override;

    [[nodiscard]] const WorkbenchBannerContent &content() const { return m_content; }

    [[nodiscard]] QSize sizeHint() const override;

    [[nodiscard]] qreal presence() const { return m_presence; }
    void setPresence(qreal presence);

    static constexpr int maximumBannerWidth = 760;

Q_SIGNALS:
    void dismissRequested();
    void openSettingsRequested(const QUrl &url);
    void signInRequested();

protected:
    explicit WorkbenchBanner(WorkbenchBannerContent::Kind kind, QWidget *parent);
    void setContent(WorkbenchBannerContent content);

    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refresh();
    void refreshAccessibleNames();

    WorkbenchBannerContent m_content;
    LineSymbol *m_symbol = nullptr;
    BannerMessageText *m_message = nullptr;
    QAbstractButton *m_settingsButton = nullptr;
    QAbstractButton *m_signInButton = nullptr;
    QAbstractButton *m_dismissButton = nullptr;
    qreal m_presence = 1;
};

// The model's bannerError: a warning triangle, and the way to the privacy settings when
// the error is about a permission. Read by assistive technology as one element,
// "Error: " and the message.
class WorkbenchErrorBanner final : public WorkbenchBanner
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchErrorBanner)

public:
    explicit WorkbenchErrorBanner(const QString &message = {}, QWidget *parent = nullptr);
    ~WorkbenchErrorBanner() override;

    void setMessage(const QString &message);
};

// The model's libraryNotice: an information circle in the secondary grey; never offers
// the settings, and has no label of its own (its children are read).
class LibraryNoticeBanner final : public WorkbenchBanner
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryNoticeBanner)

public:
    explicit LibraryNoticeBanner(const QString &message = {}, QWidget *parent = nullptr);
    ~LibraryNoticeBanner() override;

    void setMessage(const QString &message);
};
