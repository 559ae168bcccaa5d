/*
 * Builds the sheet once, top to bottom, from the result of a check: heading, message, release
 * notes if there are any, a hidden refusal line and the button row. Later or OK rejects the
 * dialog. The download button runs openPage, which either shows a refusal and leaves the dialog
 * open, or hands the address to the opener and accepts.
 */
#include "shell/UpdateCheckDialog.h"

#include "app/UpdatePageAddress.h"
#include "kit/AccessibilityAnnouncement.h"
#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QHBoxLayout>
#include <QScrollArea>

UpdateCheckDialog::UpdateCheckDialog(QWidget *window, const UpdateCheckResult &result, URLOpener openURL)
    : WorkbenchSheet(window, Layout{20, 12, Qt::Alignment(), dialogWidth, dialogWidth, std::nullopt})
    , m_result(result)
    , m_openURL(std::move(openURL))
    , m_refusal(new PlainTextLabel)
{
    setObjectName(QStringLiteral("update-check"));
    setWindowTitle(result.title());
    setAccessibleName(result.title());
    setAccessibleDescription(result.message());

    auto *heading = new PlainTextLabel(result.title());
    heading->setFont(textStyleFont(TextStyle::headline));
    heading->setWordWrap(true);
    addContent(heading);
    auto *message = new PlainTextLabel(result.message());
    message->setObjectName(QStringLiteral("update-check-message"));
    message->setFont(textStyleFont(TextStyle::callout));
    message->setWordWrap(true);
    addContent(message);

    // An offer with empty notes gets no scroll area either, so notes() is null in that case too.
    if (result.offer && !result.offer->notes.isEmpty()) {
        m_notes = new PlainTextLabel(result.offer->notes);
        m_notes->setObjectName(QStringLiteral("update-check-notes"));
        m_notes->setAccessibleName(QStringLiteral("Release notes"));
        m_notes->setFont(textStyleFont(TextStyle::callout));
        m_notes->setWordWrap(true);
        m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Strong focus lets Tab as well as a click reach the notes, which selecting by keyboard
        // needs.
        m_notes->setFocusPolicy(Qt::StrongFocus);
        m_notes->setContentsMargins(8, 8, 8, 8);
        auto *scroll = new QScrollArea;
        // The label follows the viewport's width, so its text wraps there; long notes scroll
        // within the fixed height and leave the dialog's height alone.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::StyledPanel);
        scroll->setFixedHeight(notesHeight);
        scroll->setWidget(m_notes);
        addContent(scroll);
    }

    m_refusal->setObjectName(QStringLiteral("update-check-refusal"));
    m_refusal->setFont(textStyleFont(TextStyle::callout));
    m_refusal->setWordWrap(true);
    m_refusal->hide();
    addContent(m_refusal);

    auto *row = new QWidget;
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // One button is primary at a time: OK when it stands alone, but Download Page when there is an
    // offer.
    auto *close = new WorkbenchButton(result.offer ? WorkbenchButton::Style::secondary : WorkbenchButton::Style::primary,
                                      result.offer ? QStringLiteral("Later") : QStringLiteral("OK"));
    close->setAccessibleName(close->text());
    connect(close, &WorkbenchButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    if (result.offer) {
        m_download = new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("Download Page"));
        m_download->setObjectName(QStringLiteral("update-check-download"));
        m_download->setAccessibleName(m_download->text());
        connect(m_download, &WorkbenchButton::clicked, this, &UpdateCheckDialog::openPage);
        buttons->addWidget(m_download);
    }
    addContent(row);
    setTextColor(m_refusal, ViewEnvironment::of(this).color(WorkbenchStyle::danger()));
    // Comes last, since the height depends on all the content added above.
    fitHeightToContent();
}

UpdateCheckDialog::~UpdateCheckDialog() = default;

QString UpdateCheckDialog::refusal() const
{
    // Asks isHidden rather than isVisible, so a refusal is reported even while the dialog itself
    // is not on screen.
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

void UpdateCheckDialog::openPage()
{
    // The button exists only with an offer; the empty address merely keeps this line valid without
    // one.
    const QUrl page = m_result.offer ? m_result.offer->pageUrl : QUrl();
    // The address is the feed's: it is opened only as a secure web address.
    if (const std::optional<QString> refusal = UpdatePageAddress::refusal(page)) {
        m_refusal->setText(*refusal);
        m_refusal->show();
        // The refusal line took no room while hidden, so the height has to be fitted again.
        fitHeightToContent();
        announceForAccessibility(this, *refusal);
        return;
    }
    // An empty std::function would throw when called. The dialog is accepted either way, as the
    // opener returns no result.
    if (m_openURL)
        m_openURL(page);
    accept();
}
