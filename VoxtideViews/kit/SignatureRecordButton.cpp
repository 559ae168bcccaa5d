#include "kit/SignatureRecordButton.h"

#include "kit/AIGradient.h"
#include "kit/ReturnKeyClick.h"
#include "kit/SymbolIcon.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchButtonMetrics.h"
#include "workbench/WorkbenchCommandTable.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Metrics = WorkbenchButtonMetrics;

// One pass of a box blur of `radius` pixels along the rows (or, transposed, the
// columns) of a premultiplied image; three passes come close to a Gaussian. The halo is
// drawn in the window's first paint, so the pixels are read through one pointer to the
// image's bits rather than a line asked of the image per pixel, and the averages come from
// a table of the quotients rather than four divisions a pixel.
void boxBlurPass(QImage &image, int radius, bool alongRows)
{
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    const int window = 2 * radius + 1;
    QRgb *const bits = reinterpret_cast<QRgb *>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    // Along a line pixels lie `step` apart, and lines `lineStep` apart.
    const qsizetype step = alongRows ? 1 : stride;
    const qsizetype lineStep = alongRows ? stride : 1;
    // A sum is of at most `window` channel values.
    std::vector<int> average(static_cast<size_t>(255 * window + 1));
    for (size_t sum = 0; sum < average.size(); ++sum)
        average[sum] = static_cast<int>(sum) / window;
    std::vector<std::array<int, 4>> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        QRgb *const first = bits + line * lineStep;
        for (int i = 0; i < length; ++i) {
            const QRgb p = first[i * step];
            source[static_cast<size_t>(i)] = {qAlpha(p), qRed(p), qGreen(p), qBlue(p)};
        }
        std::array<int, 4> sum{};
        for (int i = -radius; i <= radius; ++i) {
            if (i >= 0 && i < length)
                for (size_t c = 0; c < 4; ++c)
                    sum[c] += source[static_cast<size_t>(i)][c];
        }
        for (int i = 0; i < length; ++i) {
            first[i * step] = qRgba(average[static_cast<size_t>(sum[1])], average[static_cast<size_t>(sum[2])],
                                    average[static_cast<size_t>(sum[3])], average[static_cast<size_t>(sum[0])]);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            for (size_t c = 0; c < 4; ++c) {
                if (leaving >= 0)
                    sum[c] -= source[static_cast<size_t>(leaving)][c];
                if (entering < length)
                    sum[c] += source[static_cast<size_t>(entering)][c];
            }
        }
    }
}

} // namespace

SignatureRecordButton::SignatureRecordButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAccessibleName(WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording).face(false).accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int SignatureRecordButton::side()
{
    return static_cast<int>(Metrics::recordButtonSide + 2 * Metrics::recordHaloBlurRadius);
}

QSize SignatureRecordButton::sizeHint() const
{
    return {side(), side()};
}

QSize SignatureRecordButton::minimumSizeHint() const
{
    return sizeHint();
}

const QImage &SignatureRecordButton::halo(qreal devicePixelRatio)
{
    if (!m_halo.isNull() && qFuzzyCompare(m_halo.devicePixelRatio(), devicePixelRatio))
        return m_halo;
    const int pixels = static_cast<int>(std::lround(side() * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal inset = Metrics::recordHaloBlurRadius * devicePixelRatio;
        const QRectF circle(inset, inset, pixels - 2 * inset, pixels - 2 * inset);
        painter.setPen(Qt::NoPen);
        painter.setBrush(aiGradient(circle));
        painter.drawEllipse(circle);
    }
    // The blur reaches as far as its radius: three box passes of half the radius give a
    // Gaussian whose visible edge ends there.
    const int boxRadius = static_cast<int>(std::lround(Metrics::recordHaloBlurRadius / 2 * devicePixelRatio));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(image, boxRadius, true);
        boxBlurPass(image, boxRadius, false);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    m_halo = std::move(image);
    return m_halo;
}

void SignatureRecordButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The press dims the label to 0.85; a disabled button is drawn at half opacity.
    painter.setOpacity(Metrics::opacity(isEnabled(), isDown()));
    const QPointF centre = QRectF(rect()).center();

    if (isEnabled()) {
        const QImage &image = halo(devicePixelRatioF());
        const qreal opacity = painter.opacity();
        painter.setOpacity(opacity * Metrics::recordHaloOpacity);
        painter.drawImage(QPointF(centre.x() - side() / 2.0, centre.y() - side() / 2.0), image);
        painter.setOpacity(opacity);
    }

    const qreal disc = Metrics::recordDiscSide;
    const QRectF discRect(centre.x() - disc / 2, centre.y() - disc / 2, disc, disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(aiGradient(discRect));
    painter.drawEllipse(discRect);

    const qreal glyph = Metrics::recordGlyphPointSize;
    SymbolIcon::paint(painter, QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph),
                      u"mic", ViewEnvironment::color(WorkbenchStyle::glyphWhite()));

    // Just outside the disc, where the halo is faintest, and not dimmed with the press.
    painter.setOpacity(1);
    QPainterPath ring;
    ring.addEllipse(discRect.adjusted(-3, -3, 3, 3));
    m_focusRing.paint(painter, ring);
}

void SignatureRecordButton::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    QAbstractButton::focusInEvent(event);
}

void SignatureRecordButton::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QAbstractButton::focusOutEvent(event);
}

bool SignatureRecordButton::hitButton(const QPoint &pos) const
{
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    const qreal radius = Metrics::recordButtonSide / 2;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void SignatureRecordButton::keyPressEvent(QKeyEvent *event)
{
    if (!ReturnKeyClick::clickOnPress(*this, *event))
        QAbstractButton::keyPressEvent(event);
}
