/*
 * Shows a full-window notice that the user has to update, with one button for each action the
 * screen value carries. setScreen compares the new value with the one it keeps, refreshes the
 * texts and rebuilds the buttons only when the actions differ. A click hands the button's action
 * to perform, which either runs the update callback or checks the link before passing it to the
 * URL opener. Colours are pushed to the labels by applyEnvironment, which runs again when the
 * environment or the parent changes.
 */
#include "workbench/UpdateRequiredOverlay.h"

#include "app/UpdatePageAddress.h"
#include "kit/AIGradient.h"
#include "kit/AccessibilityAnnouncement.h"
#include "kit/AccessibleText.h"
#include "kit/PlainTextLabel.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The message's grey: white or black at 62 %.
WorkbenchStyle::AdaptiveColor messageShade()
{
    return WorkbenchStyle::AdaptiveColor::shades({1, 0.62}, {0, 0.62});
}

} // namespace

class UpdateRequiredOverlay::Symbol final : public QWidget
{
public:
    explicit Symbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(symbolSide, symbolSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pulled in by one on each side, so the 44 by 44 widget leaves 42 by 42 for the symbol and
        // its smoothed edges are not cut off. The gradient gets the same rectangle and so spans
        // exactly the symbol.
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        SymbolIcon::paint(painter, area, u"arrow.down.circle", QBrush(aiGradient(area)));
    }
};

UpdateRequiredOverlay::UpdateRequiredOverlay(URLOpener openURL, UpdateCheck checkForUpdates, QWidget *parent)
    : QWidget(parent)
    , m_openURL(std::move(openURL))
    , m_checkForUpdates(std::move(checkForUpdates))
    , m_column(new QWidget(this))
    , m_title(new PlainTextLabel)
    , m_message(new PlainTextLabel)
    , m_refusal(new PlainTextLabel)
{
    setObjectName(QStringLiteral("update-required"));
    // Tells Qt not to clear the background first, so paintEvent has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Takes every click, so the window under it cannot be used.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);

    m_column->setMaximumWidth(maximumWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    auto *symbol = new Symbol(m_column);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_title->setFont(textStyleFont(TextStyle::title2, QFont::Bold));
    m_message->setFont(textStyleFont(TextStyle::body));
    m_refusal->setFont(textStyleFont(TextStyle::callout));
    m_refusal->setObjectName(QStringLiteral("update-required-refusal"));
    // Hidden means that nothing was refused: refusal() reads this flag, not just the text.
    m_refusal->hide();
    for (PlainTextLabel *label : {m_title, m_message, m_refusal}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(label);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->addStretch(1);
    // As wide as the window allows, up to the column's limit.
    auto *row = new QHBoxLayout;
    // Only the column has a stretch factor, so it gets the width first. In a window 400 wide the
    // padding of 32 on both sides leaves 336 and the column takes it all; in a wider one it stops
    // at 420 and stays centred.
    row->addStretch(0);
    row->addWidget(m_column, 1);
    row->addStretch(0);
    outer->addLayout(row);
    outer->addStretch(1);
    applyEnvironment();
}

UpdateRequiredOverlay::~UpdateRequiredOverlay() = default;

void UpdateRequiredOverlay::setScreen(const UpdateRequiredScreen &screen)
{
    // The window calls this on its refreshes, so an equal value has to leave the buttons, the
    // focus and a shown refusal alone.
    if (screen == m_screen)
        return;
    // Has to be worked out before m_screen is overwritten on the next line.
    const bool actionsChanged = screen.actions != m_screen.actions;
    m_screen = screen;
    m_title->setText(screen.title);
    m_message->setText(screen.message);
    setAccessibleNameIfChanged(*this, screen.title);
    setAccessibleDescription(screen.message);
    if (!actionsChanged)
        return;
    // The refusal spoke of a link from the old actions, so it goes with them. A change of the
    // message alone returns above and keeps it.
    m_refusal->clear();
    m_refusal->hide();
    for (WorkbenchButton *button : m_buttons)
        delete button;
    m_buttons.clear();
    auto *column = static_cast<QVBoxLayout *>(m_column->layout());
    for (const UpdateRequiredScreen::Action &action : screen.actions) {
        const bool opens = action.kind == UpdateRequiredScreen::Action::Kind::open;
        auto *button = new WorkbenchButton(opens ? WorkbenchButton::Style::primary : WorkbenchButton::Style::secondary,
                                           action.title(), m_column);
        if (opens)
            button->setObjectName(QStringLiteral("update-required-update"));
        button->setAccessibleName(action.title());
        // The action is captured by value, because the caller's screen may be gone by the time of
        // the click.
        connect(button, &WorkbenchButton::clicked, this, [this, action] { perform(action); });
        column->addWidget(button, 0, Qt::AlignHCenter);
        m_buttons.push_back(button);
    }
    // While the overlay is hidden the focus waits for the Show event, which gives it to the same
    // first button.
    if (!m_buttons.empty() && isVisible())
        m_buttons.front()->setFocus(Qt::OtherFocusReason);
}

QString UpdateRequiredOverlay::title() const
{
    return m_title->text();
}

QString UpdateRequiredOverlay::message() const
{
    return m_message->text();
}

QString UpdateRequiredOverlay::refusal() const
{
    // Asks isHidden rather than isVisible, so the answer does not depend on whether the overlay
    // itself is on screen.
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

void UpdateRequiredOverlay::perform(const UpdateRequiredScreen::Action &action)
{
    if (action.kind == UpdateRequiredScreen::Action::Kind::checkForUpdates) {
        if (m_checkForUpdates)
            m_checkForUpdates();
        return;
    }
    // The link is the server's: it is opened only as a secure web address.
    if (const std::optional<QString> refusal = UpdatePageAddress::refusal(action.url)) {
        m_refusal->setText(*refusal);
        m_refusal->show();
        announceForAccessibility(this, *refusal);
        return;
    }
    if (m_openURL)
        m_openURL(action.url);
}

void UpdateRequiredOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(WorkbenchStyle::paperShade()));
}

bool UpdateRequiredOverlay::event(QEvent *event)
{
    // The labels hold fixed colours rather than looking them up as they paint, so they have to be
    // set again here.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        applyEnvironment();
    if (event->type() == QEvent::Show && !m_buttons.empty())
        m_buttons.front()->setFocus(Qt::OtherFocusReason);
    return QWidget::event(event);
}

void UpdateRequiredOverlay::applyEnvironment()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    setTextColor(m_title, environment.labelColor(ViewEnvironment::LabelLevel::primary));
    setTextColor(m_message, environment.color(messageShade()));
    setTextColor(m_refusal, environment.color(WorkbenchStyle::danger()));
    // The background is looked up in paintEvent, so a repaint is enough for it.
    update();
}
