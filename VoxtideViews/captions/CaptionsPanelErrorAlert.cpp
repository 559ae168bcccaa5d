/*
 * Builds the error dialog, has it read out when first shown, and works out where it stands. The
 * constructor derives an optional settings address from the message, and that alone decides
 * whether there is a second button. Both buttons only close the dialog, each with its own result.
 * placeBeside gathers the real geometry and leaves the choice of spot to the static position,
 * which depends on nothing but its arguments.
 */
#include "captions/CaptionsPanelErrorAlert.h"

#include "kit/AccessibilityAnnouncement.h"
#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"
#include "workbench/WorkbenchBannerContent.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace {

constexpr int dialogMargin = 20;
constexpr int dialogSpacing = 12;
constexpr int buttonSpacing = 8;
constexpr int dialogWidth = 320;
// Between the captions window and the alert beside it.
constexpr int panelGap = 8;

} // namespace

CaptionsPanelErrorAlert::CaptionsPanelErrorAlert(QWidget &window, const QString &message)
    : WorkbenchSheet(window, Layout{dialogMargin, dialogSpacing, Qt::Alignment(), dialogWidth, dialogWidth, std::nullopt})
    , m_message(message)
    , m_settingsURL(privacySettingsURL(message))
    , m_ok(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("OK")))
{
    setWindowTitle(title());
    setAccessibleName(title());

    auto *heading = new PlainTextLabel(title());
    heading->setFont(textStyleFont(TextStyle::headline));
    heading->setAccessibleName(title());
    addContent(heading);

    auto *body = new PlainTextLabel(message);
    body->setWordWrap(true);
    body->setAccessibleName(message);
    addContent(body);

    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(buttonSpacing);
    row->addStretch(1);
    // Without an address m_openSettings stays null, so callers of openSettingsButton() must allow
    // for that.
    if (m_settingsURL) {
        m_openSettings = new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Open Settings"));
        m_openSettings->setAccessibleName(m_openSettings->text());
        // Opens nothing itself: the dialog ends as accepted, and the address can be read from
        // settingsURL().
        connect(m_openSettings, &QAbstractButton::clicked, this, &QDialog::accept);
        row->addWidget(m_openSettings);
    }
    m_ok->setAccessibleName(m_ok->text());
    connect(m_ok, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_ok);
    addContent(buttons);

    // Comes last, once the button has been added to the sheet's content.
    m_ok->setFocus(Qt::OtherFocusReason);
}

CaptionsPanelErrorAlert::~CaptionsPanelErrorAlert() = default;

void CaptionsPanelErrorAlert::showEvent(QShowEvent *event)
{
    WorkbenchSheet::showEvent(event);
    // Read out as it appears, the focus on OK saying nothing of what went wrong; once, as
    // each alert shows one message.
    if (!event->spontaneous() && !std::exchange(m_said, true))
        announceForAccessibility(this, spokenText());
}

QString CaptionsPanelErrorAlert::spokenText() const
{
    return title() + QStringLiteral(". ") + m_message;
}

QString CaptionsPanelErrorAlert::title()
{
    return QStringLiteral("Something Went Wrong");
}

QPoint CaptionsPanelErrorAlert::position(const QRect &panel, const QSize &size, const QRect &screen)
{
    // QRect::right() is left + width - 1, hence the + 1 terms. A panel at x 100 and 360 wide has
    // its centre at 279 + 1 = 280, so an alert 320 wide starts at 120. The inner max keeps the
    // upper bound from dropping below the lower one, as std::clamp requires; an alert wider than
    // the screen starts at its left edge.
    const int x = std::clamp(panel.center().x() + 1 - size.width() / 2, screen.left(),
                             std::max(screen.left(), screen.right() + 1 - size.width()));
    // A panel with top 100 and height 120 has bottom 219, so the alert starts at 228, leaving 8
    // free rows.
    const int below = panel.bottom() + 1 + panelGap;
    if (below + size.height() <= screen.bottom() + 1)
        return {x, below};
    const int above = panel.top() - panelGap - size.height();
    if (above >= screen.top())
        return {x, above};
    return {x, std::clamp(panel.center().y() + 1 - size.height() / 2, screen.top(),
                          std::max(screen.top(), screen.bottom() + 1 - size.height()))};
}

void CaptionsPanelErrorAlert::placeBeside(const QWidget &panel)
{
    // Has to come before the position is worked out, which uses the resulting size.
    adjustSize();
    const QScreen *screen = panel.screen();
    // With no screen the panel's own frame is the area; neither below nor above then fits, and the
    // alert is centred over the panel.
    const QRect area = screen ? screen->availableGeometry() : panel.frameGeometry();
    move(position(panel.frameGeometry(), frameGeometry().size(), area));
}
