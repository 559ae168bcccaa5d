/*
 * Asks for a typed confirmation before an account is deleted, and shows the progress and failure
 * of the deletion. The sheet decides nothing itself: typing and submitting go to the
 * AccountDeletionFlow, whose changed signal brings refresh() to copy its state back into the
 * widgets. The flow is held by reference and has to outlive the sheet. Closing takes a separate
 * path through reject(), which hides the dialog and then runs the owner's close action, which may
 * delete the sheet.
 */
#include "account/AccountDeletionSheet.h"

#include "kit/AccessibilityAnnouncement.h"
#include "kit/LineSymbol.h"
#include "kit/PlainTextLabel.h"
#include "kit/ReturnKeyClick.h"
#include "kit/RoundedBorderField.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "shell/AccountDeletionFlow.h"
#include "style/WorkbenchStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString sheetTitle = QStringLiteral("Delete account permanently");

} // namespace

AccountDeletionSheet::AccountDeletionSheet(QWidget *window, AccountDeletionFlow &flow, CloseAction onClose)
    : WorkbenchSheet(window, Layout{padding, spacing, Qt::Alignment(), sheetWidth, sheetWidth, std::nullopt})
    , m_flow(flow)
    , m_onClose(std::move(onClose))
    , m_undone(new PlainTextLabel(QStringLiteral("This cannot be undone.")))
    , m_warning(new PlainTextLabel(QStringLiteral(
          "Your cloud recordings, subtitles, notes, usage history, and translation balance will be permanently "
          "removed. Local recordings and notes on this device will not be deleted; after sign out, the anonymous "
          "local workspace will be shown.")))
    , m_error(new PlainTextLabel)
    , m_field(new RoundedBorderField)
    , m_close(new WorkbenchButton(WorkbenchButton::Style::icon))
    , m_cancel(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Cancel")))
    , m_submit(new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("Permanently delete")))
{
    setFixedWidth(sheetWidth);
    setWindowTitle(sheetTitle);
    setAccessibleName(sheetTitle);
    // Goes together with keyPressEvent() below, where the sheet itself answers Return.
    ReturnKeyClick::setAnsweredByContainer(*this);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(headerSpacing);
    auto *symbol = new LineSymbol;
    symbol->setFont(textStyleFont(TextStyle::title2));
    symbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), 1);
    // applyColors() finds the symbol by this name, as no member points to it; the two strings have
    // to match.
    symbol->setObjectName(QStringLiteral("account-deletion-symbol"));
    headerRow->addWidget(symbol, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(titleSpacing);
    auto *title = new PlainTextLabel(sheetTitle);
    title->setFont(textStyleFont(TextStyle::title3, QFont::Bold));
    titles->addWidget(title);
    m_undone->setFont(textStyleFont(TextStyle::subheadline, QFont::DemiBold));
    titles->addWidget(m_undone);
    headerRow->addLayout(titles, 1);
    m_close->setSymbol(QStringLiteral("xmark"));
    m_close->setCircular(true);
    m_close->setFont(textStyleFont(TextStyle::caption, QFont::Bold));
    m_close->setAccessibleName(QStringLiteral("Close account deletion"));
    headerRow->addWidget(m_close, 0, Qt::AlignTop);
    addContent(header);

    m_warning->setFont(textStyleFont(TextStyle::subheadline));
    m_warning->setWordWrap(true);
    addContent(m_warning);

    auto *prompt = new PlainTextLabel(QStringLiteral("Type DELETE to confirm"));
    prompt->setFont(textStyleFont(TextStyle::subheadline, QFont::DemiBold));
    addContent(prompt);

    m_field->setPlaceholderText(QStringLiteral("DELETE"));
    m_field->setObjectName(QStringLiteral("account-deletion-confirmation"));
    m_field->setAccessibleName(QStringLiteral("Type DELETE to confirm"));
    addContent(m_field);

    m_error->setObjectName(QStringLiteral("account-deletion-error"));
    m_error->setFont(textStyleFont(TextStyle::caption));
    m_error->setWordWrap(true);
    // Hidden until the flow has an error, so that an empty line takes no room in the sheet.
    m_error->hide();
    addContent(m_error);

    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    m_cancel->setAccessibleName(m_cancel->text());
    footerRow->addWidget(m_cancel, 0, Qt::AlignVCenter);
    footerRow->addStretch(1);
    m_submit->setObjectName(QStringLiteral("account-deletion-submit"));
    m_submit->setTint(WorkbenchStyle::destructiveRed());
    footerRow->addWidget(m_submit, 0, Qt::AlignVCenter);
    addContent(footer);

    // textEdited reports only the user's typing, not setText(), so the text that refresh() writes
    // does not travel back to the flow.
    connect(m_field, &QLineEdit::textEdited, &m_flow, &AccountDeletionFlow::setConfirmation);
    connect(m_submit, &QAbstractButton::clicked, &m_flow, &AccountDeletionFlow::submit);
    connect(m_cancel, &QAbstractButton::clicked, this, &AccountDeletionSheet::reject);
    connect(m_close, &QAbstractButton::clicked, this, &AccountDeletionSheet::reject);
    connect(&m_flow, &AccountDeletionFlow::changed, this, &AccountDeletionSheet::refresh);

    applyColors();
    // The signal reports only later changes, so the state the flow already has must be read once
    // here.
    refresh();
    m_field->setFocus(Qt::OtherFocusReason);
}

AccountDeletionSheet::~AccountDeletionSheet() = default;

void AccountDeletionSheet::refresh()
{
    // After a keystroke the flow normally holds the same text. Setting it again would move the
    // cursor to the end, which disturbs someone correcting a letter in the middle.
    if (m_field->text() != m_flow.confirmation())
        m_field->setText(m_flow.confirmation());
    const bool deleting = m_flow.isDeleting();
    // Read-only rather than disabled: the word stays in place and the field can keep the focus
    // while the deletion runs.
    m_field->setReadOnly(deleting);
    const QString label = deleting ? QStringLiteral("Deleting\u2026") : QStringLiteral("Permanently delete");
    m_submit->setText(label);
    // The accessible name follows the label, so a screen reader also learns that the deletion is
    // running.
    m_submit->setAccessibleName(label);
    m_submit->setShowsProgress(deleting);
    // Whether the button can be pressed is the flow's decision; the typed word is not compared
    // here.
    m_submit->setEnabled(m_flow.canSubmit());

    const std::optional<QString> &error = m_flow.error();
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(m_error->text());
    m_error->setVisible(error.has_value());
    // A failure reaches a screen reader once, when it appears.
    if (error && error != m_lastAnnounced)
        announceForAccessibility(this, *error);
    // Also stored when there is no error, so a failure that clears and returns with the same text
    // is announced again, while repeated refreshes with it standing stay silent.
    m_lastAnnounced = error;
    // Comes last, because the error's text and visibility change the height the content needs.
    fitHeightToContent();
}

void AccountDeletionSheet::reject()
{
    QDialog::reject();
    // The close action may itself lead back to reject(); the flag keeps it from being run a second
    // time.
    if (m_dismissing)
        return;
    m_dismissing = true;
    const QPointer<AccountDeletionSheet> alive(this);
    // A copy is called, because the action may delete the sheet and with it m_onClose while it is
    // still running. An empty action is skipped.
    if (CloseAction close = m_onClose)
        close();
    // The flag is a member, so it is reset only if the sheet still exists.
    if (alive)
        m_dismissing = false;
}

void AccountDeletionSheet::keyPressEvent(QKeyEvent *event)
{
    if (ReturnKeyClick::isPlainReturn(*event)) {
        event->accept();
        // A held key submits once: its repeats are accepted but do nothing, and they do not reach
        // the base class either.
        if (!event->isAutoRepeat())
            m_flow.submit();
        return;
    }
    WorkbenchSheet::keyPressEvent(event);
}

void AccountDeletionSheet::applyColors()
{
    // The colors are resolved for the current appearance and contrast and then stored in the
    // widgets, so this has to run again whenever the environment changes.
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const QColor danger = environment.color(WorkbenchStyle::danger());
    setTextColor(m_undone, danger);
    setTextColor(m_error, danger);
    setTextColor(m_warning, environment.labelColor(ViewEnvironment::LabelLevel::secondary));
    if (auto *symbol = findChild<LineSymbol *>(QStringLiteral("account-deletion-symbol")))
        symbol->setColor(WorkbenchStyle::danger().resolved(environment.appearance(), environment.increasedContrast()));
}

bool AccountDeletionSheet::event(QEvent *event)
{
    // The event is still passed on, so the base class can react to the same change.
    if (event->type() == ViewEnvironment::changeEventType())
        applyColors();
    return WorkbenchSheet::event(event);
}
