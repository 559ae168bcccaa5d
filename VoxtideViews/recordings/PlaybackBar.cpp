#include "recordings/PlaybackBar.h"

#include "kit/AccessibleMenu.h"
#include "kit/AccessibleText.h"
#include "kit/DeferredIcon.h"
#include "kit/GlassMaterial.h"
#include "kit/MenuPalette.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "recordings/PlaybackBarControls.h"
#include "recordings/PlaybackController.h"
#include "recordings/PlaybackRateText.h"

#include <QActionGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

namespace {

constexpr int noticeSymbolSide = 16;
constexpr int noticeSpacing = 6;
constexpr int rateMenuIconSide = 16;

// The caption font with digits of one width, so the time and the speed do not jitter.
QFont playbackDigitsFont()
{
    QFont font = textStyleFont(TextStyle::caption);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({fixed.family()});
    font.setStyleHint(QFont::Monospace);
    return font;
}

int sliderUnits(qint64 milliseconds)
{
    return int(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<int>::max()));
}

QIcon rateCheckmarkIcon(const QColor &color)
{
    return deferredIcon([color] {
        constexpr qreal scale = 2; // sharp on high-density screens too
        QPixmap pixmap(QSize(rateMenuIconSide, rateMenuIconSide) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(0, 0, rateMenuIconSide, rateMenuIconSide), u"checkmark", color);
        painter.end();
        return QIcon(pixmap);
    });
}

} // namespace

// The notice's symbol, in the secondary grey.
class PlaybackBar::NoticeSymbol final : public QWidget
{
public:
    explicit NoticeSymbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(noticeSymbolSide, noticeSymbolSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setSymbol(const QString &symbol)
    {
        if (symbol == m_symbol)
            return;
        m_symbol = symbol;
        update();
    }
    [[nodiscard]] const QString &symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), m_symbol,
                          ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    }

private:
    QString m_symbol;
};

PlaybackBar::PlaybackBar(QWidget *parent)
    : QWidget(parent)
    , m_controls(new QWidget(this))
    , m_notice(new QWidget(this))
    , m_noticeText(new QLabel(m_notice))
    , m_noticeSymbol(new NoticeSymbol(m_notice))
    , m_play(new PlaybackPlayButton(m_controls))
    , m_slider(new PlaybackPositionSlider(m_controls))
    , m_time(new QLabel(m_controls))
    , m_speed(new PlaybackSpeedButton(m_controls))
    , m_speedMenu(new QMenu(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Playback"));

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    outer->setSpacing(0);
    outer->addWidget(m_notice);
    outer->addWidget(m_controls);

    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->setSpacing(noticeSpacing);
    noticeRow->addWidget(m_noticeSymbol, 0, Qt::AlignVCenter);
    noticeRow->addWidget(m_noticeText, 0, Qt::AlignVCenter);
    m_noticeText->setTextFormat(Qt::PlainText);
    m_noticeText->setFont(textStyleFont(TextStyle::body));

    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(m_slider, 1, Qt::AlignVCenter);
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    row->addWidget(m_speed, 0, Qt::AlignVCenter);

    // Identified for the app's screen report, as the other controls of the window are.
    m_play->setObjectName(QStringLiteral("playback-play-pause"));
    m_slider->setObjectName(QStringLiteral("playback-position"));
    m_speed->setObjectName(QStringLiteral("playback-speed"));
    m_slider->setAccessibleName(QStringLiteral("Playback position"));
    m_slider->setToolTip(QStringLiteral("Playback position"));
    m_time->setTextFormat(Qt::PlainText);
    m_time->setFont(playbackDigitsFont());
    // At its full size: never shortened or wrapped.
    m_time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_time->setWordWrap(false);
    m_speed->setFont(playbackDigitsFont());
    m_speed->setAccessibleName(QStringLiteral("Playback speed"));
    m_speed->setToolTip(QStringLiteral("Playback speed"));
    m_speed->setMenu(m_speedMenu);
    readMenuUnder(*m_speedMenu, *m_speed);
    openMenuWithKeys(*m_speed);
    // One rate at a time: a screen reader hears which one is on, as the checkmark shows it.
    auto *rates = new QActionGroup(m_speedMenu);
    rates->setExclusive(true);
    for (const float rate : PlaybackController::availableRates) {
        QAction *item = m_speedMenu->addAction(playbackRateLabel(rate));
        item->setData(double(rate));
        item->setCheckable(true);
        rates->addAction(item);
        connect(item, &QAction::triggered, this, [this, rate] {
            Q_EMIT rateChosen(rate);
            // The check follows the rate in force, not the click (a rate refused stays off).
            applyRateMenu(m_inputs.rate);
        });
    }

    setTabOrder(m_play, m_slider);
    setTabOrder(m_slider, m_speed);

    connect(m_play, &QAbstractButton::clicked, this, [this] {
        // Nothing to do while the audio downloads: the play request is under way.
        if (m_reading.showsDownload)
            return;
        if (m_inputs.isLoaded)
            Q_EMIT togglePlayPauseRequested();
        else
            Q_EMIT playRequested();
    });
    // Programmatic moves are made with the slider's signals blocked: only the user's reach here.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { Q_EMIT seekRequested(qint64(value)); });

    applyColors();
    apply(PlaybackBarReading::of(m_inputs));
}

PlaybackBar::~PlaybackBar() = default;

void PlaybackBar::setInputs(const PlaybackBarInputs &inputs)
{
    if (m_applied && inputs == m_inputs)
        return;
    m_inputs = inputs;
    apply(PlaybackBarReading::of(inputs));
}

void PlaybackBar::apply(const PlaybackBarReading &reading)
{
    const bool first = !m_applied;
    m_applied = true;
    const PlaybackBarReading previous = std::exchange(m_reading, reading);
    const auto changed = [&](auto member) { return first || previous.*member != reading.*member; };

    if (changed(&PlaybackBarReading::content)) {
        const bool controls = reading.content == PlaybackBarReading::Content::controls;
        m_controls->setVisible(controls);
        m_notice->setVisible(!controls);
    }
    if (changed(&PlaybackBarReading::noticeText)) {
        m_noticeText->setText(reading.noticeText);
        setAccessibleNameIfChanged(*m_notice, reading.noticeText);
    }
    m_noticeSymbol->setSymbol(reading.noticeSymbol);

    m_play->setSymbol(reading.playSymbol);
    if (changed(&PlaybackBarReading::playLabel)) {
        setAccessibleNameIfChanged(*m_play, reading.playLabel);
        m_play->setToolTip(reading.playLabel);
    }
    std::optional<PlaybackPlayButton::Download> download;
    if (reading.showsDownload)
        download = PlaybackPlayButton::Download{reading.downloadFraction};
    // The button stays enabled while the audio downloads (a click then asks nothing more):
    // disabling it would throw the keyboard focus of the person who just pressed it onward.
    m_play->setDownload(download);

    if (changed(&PlaybackBarReading::sliderMaximum) || changed(&PlaybackBarReading::sliderValue)) {
        const QSignalBlocker quiet(m_slider);
        m_slider->setRange(0, sliderUnits(reading.sliderMaximum));
        // A slider being dragged stays under the user's hand.
        if (!m_slider->isSliderDown())
            m_slider->setValue(sliderUnits(reading.sliderValue));
    }
    if (changed(&PlaybackBarReading::sliderEnabled))
        m_slider->setEnabled(reading.sliderEnabled);
    m_slider->setValueText(reading.sliderAccessibleValue);
    if (changed(&PlaybackBarReading::timeText))
        m_time->setText(reading.timeText);

    if (changed(&PlaybackBarReading::rateLabel))
        m_speed->setText(reading.rateLabel);
    m_speed->setValueText(reading.rateAccessibleValue);
    if (m_menuRate != m_inputs.rate)
        applyRateMenu(m_inputs.rate);
}

void PlaybackBar::applyRateMenu(float rate)
{
    m_menuRate = rate;
    const QColor color = ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary);
    for (QAction *item : m_speedMenu->actions()) {
        // Exactly the current rate carries the checkmark; another rate marks none.
        const bool current = float(item->data().toDouble()) == rate;
        item->setIcon(current ? rateCheckmarkIcon(color) : QIcon());
        item->setProperty("isCurrentRate", current);
        item->setChecked(current);
    }
}

void PlaybackBar::applyColors()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    setTextColor(m_time, environment.labelColor(ViewEnvironment::LabelLevel::secondary));
    setTextColor(m_noticeText, environment.labelColor(ViewEnvironment::LabelLevel::secondary));
    // The menu is a window of its own: it takes the appearance from here, or its
    // checkmark, drawn in the appearance's text colour, would stand on the other one's fill.
    m_speedMenu->setPalette(menuPalette(environment));
}

bool PlaybackBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        const bool handled = QWidget::event(event);
        Q_EMIT layoutChanged();
        return handled;
    }
    if (event->type() == ViewEnvironment::changeEventType()) {
        applyColors();
        m_menuRate.reset();
        applyRateMenu(m_inputs.rate);
        update();
    }
    return QWidget::event(event);
}

void PlaybackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The thick glass: captions scrolling under the bar must not show through its controls.
    GlassMaterial glass;
    glass.thickness = GlassMaterial::Thickness::thick;
    glass.paintCapsule(painter, QRectF(rect()), ViewEnvironment::of(this));
}
