#include "supportchat/SupportChatFailureView.h"

#include "app/SupportChatNavigation.h"
#include "kit/LineSymbol.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"

#include <QKeyEvent>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int padding = 24;
constexpr int spacing = 12;
constexpr int retryExtraSpace = 8;
const QString symbolName = QStringLiteral("bubble.left.and.exclamationmark.bubble.right");

// Black at 0.62 in the light appearance, white at 0.62 in the dark one.
WorkbenchStyle::AdaptiveColor secondaryShade()
{
    return WorkbenchStyle::AdaptiveColor::shades({1, 0.62}, {0, 0.62});
}

} // namespace

SupportChatFailureView::SupportChatFailureView(QWidget *parent)
    : QWidget(parent)
    , m_symbol(new LineSymbol)
    , m_title(new QLabel(QStringLiteral("The support chat could not be loaded.")))
    , m_mail(new QLabel)
    , m_retry(new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("Retry")))
{
    setAccessibleName(m_title->text());
    // In large-title size; decoration, as the title says what went wrong.
    m_symbol->setFont(textStyleFont(TextStyle::largeTitle));
    m_symbol->setSymbol(symbolName, 1);

    m_title->setFont(textStyleFont(TextStyle::headline));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);

    // The address is ours (a setting of the build), so it may be a link; a click hands it to
    // the window, which hands it to the desktop's mail program.
    m_mail->setTextFormat(Qt::RichText);
    m_mail->setAccessibleName(QStringLiteral("Write to us at %1").arg(supportChatEmailAddress()));
    m_mail->setAlignment(Qt::AlignCenter);
    m_mail->setWordWrap(true);
    m_mail->setFont(textStyleFont(TextStyle::body));
    m_mail->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_mail->setOpenExternalLinks(false);
    connect(m_mail, &QLabel::linkActivated, this,
            [this](const QString &link) { Q_EMIT mailLinkActivated(QUrl(link)); });

    m_retry->setAccessibleDescription(QStringLiteral("Loads the support chat again"));
    m_retry->setToolTip(m_retry->accessibleDescription());
    connect(m_retry, &WorkbenchButton::clicked, this, &SupportChatFailureView::retryRequested);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_mail);
    layout->addSpacing(retryExtraSpace);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setFocusProxy(m_retry);
    applyEnvironment();
}

SupportChatFailureView::~SupportChatFailureView() = default;

bool SupportChatFailureView::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        applyEnvironment();
    return QWidget::event(event);
}

// Return is the default action wherever the keyboard is in the view.
void SupportChatFailureView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT retryRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SupportChatFailureView::applyEnvironment()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const QColor secondary = environment.color(secondaryShade());
    m_symbol->setColor(secondaryShade().resolved(environment.appearance(), environment.increasedContrast()));
    setTextColor(m_mail, secondary);
    // The link in the same shade as its line, underlined as a link: a label draws links in
    // their own colour unless the link says otherwise.
    const QString address = supportChatEmailAddress();
    m_mail->setText(QStringLiteral("Write to us at <a href=\"mailto:%1\" style=\"color: rgba(%2, %3, %4, %5)\">%6</a>")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(address, "@")))
                        .arg(secondary.red())
                        .arg(secondary.green())
                        .arg(secondary.blue())
                        .arg(secondary.alpha())
                        .arg(address.toHtmlEscaped()));
    update();
}
