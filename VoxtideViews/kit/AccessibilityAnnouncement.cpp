#include "kit/AccessibilityAnnouncement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHideEvent>
#include <QTimer>
#include <QWidget>

namespace {

const QString noticeName = QStringLiteral("accessibilityAnnouncement");

// Long enough for the reader to take the notice in while it is showing.
constexpr int noticeShownMs = 1000;
// A reader that is busy reads the notice's name late; a deleted notice would be dropped.
constexpr int noticeKeptMs = 10000;

class AnnouncementNotice final : public QWidget
{
public:
    explicit AnnouncementNotice(QWidget *window)
        : QWidget(window)
    {
        setObjectName(noticeName);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Out of every layout, and without size: nothing on screen moves or shows.
        setGeometry(0, 0, 0, 0);
    }

protected:
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        // Said once: a window shown again must not bring its notices back with it.
        if (!isHidden())
            hide();
    }
};

QAccessibleInterface *noticeFactory(const QString &, QObject *object)
{
    if (auto *notice = dynamic_cast<AnnouncementNotice *>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    return nullptr;
}

} // namespace

QWidget *accessibilityAnnouncementRegion(const QWidget *window)
{
    if (!window)
        return nullptr;
    const QList<AnnouncementNotice *> notices =
        window->findChildren<AnnouncementNotice *>(noticeName, Qt::FindDirectChildrenOnly);
    return notices.isEmpty() ? nullptr : notices.back();
}

void announceForAccessibility(QWidget *source, const QString &text)
{
    if (!source || text.isEmpty())
        return;
    static const bool installed = [] {
        QAccessible::installFactory(noticeFactory);
        return true;
    }();
    (void)installed;

    auto *notice = new AnnouncementNotice(source->window());
    notice->setAccessibleName(text);
    // Becoming showing is what the reader speaks.
    notice->show();
    QTimer::singleShot(noticeShownMs, notice, &QWidget::hide);
    QTimer::singleShot(noticeKeptMs, notice, &QObject::deleteLater);
}
