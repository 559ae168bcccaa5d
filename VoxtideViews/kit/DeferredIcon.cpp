/*
 * Wraps a function that makes an icon in an icon engine which calls it at the first request. Each
 * paint, pixmap and size request goes through made(), which stores the result in a state shared
 * with the engine's clones and then forwards to the stored icon.
 */
#include "kit/DeferredIcon.h"

#include <QIconEngine>

#include <memory>
#include <optional>
#include <utility>

namespace {

// Shared by an engine and its clones, so that the icon is made once for all of them.
struct DeferredIconMaking
{
    std::function<QIcon()> make;
    std::optional<QIcon> icon;
};

class DeferredIconEngine final : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::shared_ptr<DeferredIconMaking> making)
        : m_making(std::move(making))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        made().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().pixmap(size, 1.0, mode, state);
    }

    // At scale 2, a request for 32 by 32 device pixels asks the icon for 16 by 16 at ratio 2,
    // which again fills 32 by 32 pixels.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels; the icon is asked in its own, at the same density.
        return made().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return made().availableSizes(mode, state);
    }

    QString key() const override { return QStringLiteral("deferred"); }

    // QIcon clones its engine when a shared icon detaches; passing on the same state keeps the
    // clone from making the icon again.
    QIconEngine *clone() const override { return new DeferredIconEngine(m_making); }

private:
    const QIcon &made()
    {
        if (!m_making->icon) {
            // An empty function gives a null icon, which is stored like any other. Dropping the
            // function afterwards frees whatever it captured.
            m_making->icon = m_making->make ? m_making->make() : QIcon();
            m_making->make = nullptr;
        }
        return *m_making->icon;
    }

    std::shared_ptr<DeferredIconMaking> m_making;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make)
{
    auto making = std::make_shared<DeferredIconMaking>();
    making->make = std::move(make);
    return QIcon(new DeferredIconEngine(std::move(making)));
}
