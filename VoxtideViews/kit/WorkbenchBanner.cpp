#include "kit/WorkbenchBanner.h"

#include "kit/AccessibleText.h"
#include "kit/BorderlessButton.h"
#include "kit/GlassMaterial.h"
#include "kit/LineSymbol.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>

#include <algorithm>
#include <functional>

namespace {

constexpr int padding = 12;
constexpr int spacing = 8;
constexpr qreal cornerRadius = 12;
constexpr int maximumLines = 3;

QFont bannerFont()
{
    return textStyleFont(TextStyle::body);
}

// Fades the banner and, unless Reduce Motion is on, slides it in from the top edge.
class BannerTransitionEffect final : public QGraphicsEffect
{
public:
    explicit BannerTransitionEffect(QObject *parent)
        : QGraphicsEffect(parent)
    {
    }

    void setState(qreal presence, bool slides)
    {
        m_presence = presence;
        m_slides = slides;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(m_presence);
        if (m_slides)
            painter->translate(0, -(1 - m_presence) * pixmap.height() / pixmap.devicePixelRatio());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_presence = 1;
    bool m_slides = true;
};

} // namespace

// The message as plain text: wrapped, at most three lines, the last one cut with an
// ellipsis when the message is longer.
class BannerMessageText final : public QWidget
{
public:
    // `resized` runs after each change of width, when the shown text may have changed.
    BannerMessageText(std::function<void()> resized, QWidget *parent)
        : QWidget(parent)
        , m_resized(std::move(resized))
    {
        setFont(bannerFont());
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(const QString &text)
    {
        m_text = text;
        updateGeometry();
        update();
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        return int(lines(width).size()) * fontMetrics().height();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        const int width = std::min(metrics.horizontalAdvance(m_text) + 1, WorkbenchBanner::maximumBannerWidth);
        return {width, heightForWidth(width)};
    }

    [[nodiscard]] QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

    // The text as drawn at the present width, or at the widest before the first layout:
    // whole, or cut where its last line ends in an ellipsis.
    [[nodiscard]] QString shownText() const
    {
        const int width = this->width() > 0 ? this->width() : WorkbenchBanner::maximumBannerWidth;
        const QStringList shown = lines(width);
        if (shown.size() < maximumLines || m_lastLineStart < 0)
            return m_text;
        return m_text.left(m_lastLineStart) + shown.back();
    }

    // The lines as drawn at `width`.
    [[nodiscard]] QStringList lines(int width) const
    {
        m_lastLineStart = -1;
        QStringList out;
        if (m_text.isEmpty() || width <= 0)
            return {QString()};
        // Three lines never hold more than this, however narrow the characters: the rest of
        // a very long message is not laid out at all.
        constexpr qsizetype mostShown = 4096;
        QTextLayout layout(m_text.left(mostShown), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (out.size() == maximumLines - 1) {
                // The last line takes what is left, cut to fit.
                m_lastLineStart = line.textStart();
                const QString rest = m_text.mid(line.textStart(), mostShown).simplified();
                QString last = fontMetrics().elidedText(rest, Qt::ElideRight, width);
                if (last != rest && last.size() >= 2 && last.at(last.size() - 2).isSpace())
                    last.remove(last.size() - 2, 1); // "goes …" reads "goes…"
                out.append(last);
                break;
            }
            out.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return out;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (m_resized)
            m_resized();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary));
        painter.setFont(font());
        const QFontMetrics metrics = fontMetrics();
        int y = 0;
        for (const QString &line : lines(width())) {
            painter.drawText(QRect(0, y, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.height();
        }
    }

private:
    QString m_text;
    std::function<void()> m_resized;
    // Where the last line drawn begins when the text was cut there; -1 otherwise.
    mutable qsizetype m_lastLineStart = -1;
};

WorkbenchBanner::WorkbenchBanner(WorkbenchBannerContent::Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new LineSymbol(this))
    , m_message(new BannerMessageText([this] { refreshAccessibleNames(); }, this))
{
    m_content.kind = kind;
    setMaximumWidth(maximumBannerWidth);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *settings = new BorderlessButton(this);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        if (m_content.settingsURL)
            Q_EMIT openSettingsRequested(*m_content.settingsURL);
    });
    m_settingsButton = settings;

    auto *signIn = new BorderlessButton(this);
    connect(signIn, &QAbstractButton::clicked, this, [this] {
        if (m_content.offersSignIn)
            Q_EMIT signInRequested();
    });
    m_signInButton = signIn;

    auto *dismiss = new BorderlessButton(this);
    // The cross drawn smaller than the text beside it, as a glyph of the font is.
    dismiss->setSymbol(QStringLiteral("xmark"), 0.7);
    connect(dismiss, &QAbstractButton::clicked, this, &WorkbenchBanner::dismissRequested);
    m_dismissButton = dismiss;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_message, 1, Qt::AlignTop);
    row->addWidget(m_settingsButton, 0, Qt::AlignTop);
    row->addWidget(m_signInButton, 0, Qt::AlignTop);
    row->addWidget(m_dismissButton, 0, Qt::AlignTop);

    refresh();
}

WorkbenchBanner::~WorkbenchBanner() = default;

QSize WorkbenchBanner::sizeHint() const
{
    // As wide as allowed, like a row with a flexible spacer; the page's column narrows it.
    return {maximumBannerWidth, heightForWidth(maximumBannerWidth)};
}

void WorkbenchBanner::setContent(WorkbenchBannerContent content)
{
    m_content = std::move(content);
    refresh();
}

void WorkbenchBanner::refresh()
{
    const bool isError = m_content.kind == WorkbenchBannerContent::Kind::error;
    // As tall as the first line of the message, so that both line up.
    m_symbol->setSymbol(isError ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle"), 0.9);
    m_symbol->setColor(isError ? std::optional(WorkbenchStyle::warning()) : std::nullopt);
    m_message->setText(m_content.message);
    m_message->setToolTip(m_content.toolTip());

    m_settingsButton->setText(m_content.settingsButtonTitle());
    setAccessibleNameIfChanged(*m_settingsButton, m_content.settingsButtonTitle());
    m_settingsButton->setVisible(m_content.settingsURL.has_value());

    m_signInButton->setText(m_content.signInButtonTitle());
    setAccessibleNameIfChanged(*m_signInButton, m_content.signInButtonTitle());
    m_signInButton->setVisible(m_content.offersSignIn);

    m_dismissButton->setToolTip(m_content.dismissToolTip());
    setAccessibleNameIfChanged(*m_dismissButton, m_content.dismissAccessibilityLabel());

    refreshAccessibleNames();
    updateGeometry();
    update();
}

void WorkbenchBanner::refreshAccessibleNames()
{
    // A screen reader hears what the banner shows: a message cut to three lines is cut
    // there too, rather than read out to its end, however long.
    WorkbenchBannerContent shown = m_content;
    shown.message = m_message->shownText();
    setAccessibleNameIfChanged(*m_message, shown.message);
    setAccessibleNameIfChanged(*this, shown.accessibilityLabel());
}

void WorkbenchBanner::setPresence(qreal presence)
{
    m_presence = std::clamp<qreal>(presence, 0, 1);
    if (m_presence >= 1) {
        // Drawn straight, without the effect's off-screen pass, once in place.
        setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = dynamic_cast<BannerTransitionEffect *>(graphicsEffect());
    if (!effect) {
        effect = new BannerTransitionEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setState(m_presence, !ViewEnvironment::of(this).reduceMotion());
}

void WorkbenchBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GlassMaterial().paint(painter, rect(), cornerRadius, ViewEnvironment::of(this));
}

bool WorkbenchBanner::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}

WorkbenchErrorBanner::WorkbenchErrorBanner(const QString &message, QWidget *parent)
    : WorkbenchBanner(WorkbenchBannerContent::Kind::error, parent)
{
    setMessage(message);
}

WorkbenchErrorBanner::~WorkbenchErrorBanner() = default;

void WorkbenchErrorBanner::setMessage(const QString &message)
{
    setContent(WorkbenchBannerContent::error(message));
}

LibraryNoticeBanner::LibraryNoticeBanner(const QString &message, QWidget *parent)
    : WorkbenchBanner(WorkbenchBannerContent::Kind::notice, parent)
{
    setMessage(message);
}

LibraryNoticeBanner::~LibraryNoticeBanner() = default;

void LibraryNoticeBanner::setMessage(const QString &message)
{
    setContent(WorkbenchBannerContent::notice(message));
}
