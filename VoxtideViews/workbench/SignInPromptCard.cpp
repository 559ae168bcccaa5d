/*
 * Presents a running or failed provider sign-in in two places: a card for the sign-in sheet and a
 * small card floating over the window. Neither keeps a copy of the sign-in state; their refresh
 * methods read the auth manager and the window afresh and set texts, colours and visibility from
 * that. The sheet's card connects its refresh to signals of both, while the floating card's
 * constructor connects nothing, so its holder has to call refresh. Both embed the same kind of
 * progress row, whose Cancel button goes to the window. The sheet's card also hosts the e-mail
 * steps.
 */
#include "workbench/SignInPromptCard.h"

#include "app/AppSession.h"
#include "auth/HostedAuthManager.h"
#include "auth/EmailSignInControls.h"
#include "auth/EmailSignInFlowStore.h"
#include "auth/EmailSignInSteps.h"
#include "kit/AccessibleText.h"
#include "kit/BorderlessButton.h"
#include "kit/CopyButton.h"
#include "kit/FinishingIndicator.h"
#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "workbench/WorkbenchView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Object name of both the sheet card's progress section and the floating card, so a lookup from
// the window by this name can meet either one.
const QString progressIdentifier = QStringLiteral("sign-in-progress");
// Stands in on the floating card while the auth manager has no progress text of its own.
const QString openingAppleSignIn = QStringLiteral("Opening Apple sign-in…");

QFont boldCaption()
{
    return textStyleFont(TextStyle::caption, QFont::Bold);
}

// The row in a centred line, 12 apart from anything beside it.
QWidget *centredLine(QWidget *content, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(content, 1, Qt::AlignVCenter);
    return line;
}

} // namespace

// --- progress row ------------------------------------------------------------------------

SignInProgressRow::SignInProgressRow(WorkbenchView &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_spinner(new FinishingIndicator(QString(), this))
    , m_label(new PlainTextLabel(this))
{
    auto *cancel = new BorderlessButton(this);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setObjectName(QStringLiteral("sign-in-cancel"));
    m_cancel = cancel;
    // The row changes nothing in itself on a click; its look follows when the owner next calls
    // refresh.
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_window.cancelSignIn(); });

    // The spinner alone: the text beside it is a label of its own, stretched to the end.
    m_spinner->setSpacing(0);
    m_spinner->setFont(textStyleFont(TextStyle::caption));
    m_label->setFont(textStyleFont(TextStyle::caption));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    layout->addWidget(m_label, 1, Qt::AlignVCenter);
    layout->addWidget(cancel, 0, Qt::AlignVCenter);
    refresh();
}

void SignInProgressRow::setText(const QString &text)
{
    m_label->setText(text);
    // The row carries the text as its accessible name too, so callers should change the text
    // through this method and not on the label.
    setAccessibleNameIfChanged(*this, text);
}

QString SignInProgressRow::text() const
{
    return m_label->text();
}

QAbstractButton *SignInProgressRow::cancelButton() const
{
    return m_cancel;
}

// The row listens to neither the window nor the auth manager. Its owner calls this after either
// changes; the row itself reacts just to a change of the view environment, which can alter the
// colours.
void SignInProgressRow::refresh()
{
    // Until the sheet that asked for Sign in with Apple has closed, there is nothing to cancel.
    m_cancel->setEnabled(!m_window.isAppleLoginPending());
    const QColor secondary = ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary);
    setTextColor(m_label, secondary);
    setTextColor(m_spinner, secondary);
}

bool SignInProgressRow::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        refresh();
    return QWidget::event(event);
}

// --- the card ------------------------------------------------------------------------------

SignInPromptCard::SignInPromptCard(WorkbenchView &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_close(new WorkbenchButton(WorkbenchButton::Style::icon, QString(), this))
    , m_progress(nullptr)
    , m_progressRow(nullptr)
    , m_unopened(new QWidget(this))
    , m_unopenedNotice(new PlainTextLabel(unopenedPageText(), m_unopened))
    , m_unopenedAddress(new QLineEdit(m_unopened))
    , m_unopenedCopy(nullptr)
    , m_failure(new PlainTextLabel(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Callbacks below hold this by reference, and the e-mail flow may keep one of them longer than
    // the card lives, so the manager must outlive both.
    HostedAuthManager &auth = window.session().auth();

    // 1. The close button, alone at the trailing end.
    m_close->setCircular(true);
    m_close->setSymbol(QStringLiteral("xmark"));
    m_close->setFont(boldCaption());
    m_close->setObjectName(QStringLiteral("sign-in-close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QAbstractButton::clicked, &window, &WorkbenchView::dismissSignIn);
    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addStretch(1);
    headerLayout->addWidget(m_close, 0, Qt::AlignVCenter);

    // 2. The e-mail steps over the sheet's flow, made on first use and kept until the sheet
    // closes; a finished sign-in closes the sheet.
    QPointer<WorkbenchView> guardedWindow(&window);
    // The flow belongs to the window's store, not to the card, so its callbacks capture no pointer
    // to the card. The window is held through a QPointer, which turns null when the window is
    // destroyed; a sign-in that finishes after that does nothing here.
    EmailSignInFlow &flow = window.emailSignInFlows().flow(
        EmailSignInFlowStore::Surface::sheet, [&auth, guardedWindow](EmailSignInFlowStore::Surface surface) {
            return makeEmailSignInFlow(auth, auth.clock(), surface, [guardedWindow] {
                if (guardedWindow)
                    guardedWindow->dismissSignIn();
            });
        });
    EmailSignInSteps::Options options;
    options.onProvider = [this](HostedAuthProvider provider) {
        m_window.handleProvider(provider, WorkbenchView::AppleLoginOrigin::login);
    };
    options.isProviderEnabled = [&auth](HostedAuthProvider provider) { return auth.isProviderEnabled(provider); };
    // A snapshot for the first display, where the line above passes a function that can be asked
    // again. Later changes reach the steps through setProviderSignInRunning in refresh.
    options.isProviderSignInRunning = auth.state().is(HostedAuthManager::State::Case::signingIn);
    options.showsGreeting = true;
    // Read once while the card is built; refresh does not touch it, so a different reason needs a
    // new card.
    options.reason = SignInReasons::prompt(window.signInReason());
    options.centered = true;
    m_steps = new EmailSignInSteps(flow, std::move(options), this);
    // The step's title names the card, and the sheet with it.
    setWindowTitle(m_steps->windowTitle());
    // The title changes as the steps move on, and forwarding the signal keeps the card's title
    // equal to the current step's.
    connect(m_steps, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);

    // 3. The running provider sign-in, and 4. its failure.
    m_progressRow = new SignInProgressRow(window, this);
    m_progress = new QWidget(this);
    m_progress->setObjectName(progressIdentifier);
    auto *progressColumn = new QVBoxLayout(m_progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(8);
    progressColumn->addWidget(centredLine(m_progressRow, m_progress));
    // Adding it here moves the section from the card into the progress column. It is therefore on
    // screen only while the progress section is shown as well, whatever its own visibility says.
    progressColumn->addWidget(m_unopened);
    // Under it, the page to open by hand when no browser could be opened: read-only but
    // selectable, and a button that copies the whole address.
    m_unopened->setObjectName(QStringLiteral("sign-in-unopened-page"));
    m_unopenedNotice->setFont(textStyleFont(TextStyle::caption));
    m_unopenedNotice->setWordWrap(true);
    m_unopenedNotice->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_unopenedNotice->setTextInteractionFlags(Qt::NoTextInteraction);
    m_unopenedNotice->setAccessibleName(unopenedPageText());
    m_unopenedAddress->setReadOnly(true);
    m_unopenedAddress->setObjectName(QStringLiteral("sign-in-address"));
    m_unopenedAddress->setAccessibleName(QStringLiteral("Sign-in address"));
    m_unopenedAddress->setFont(textStyleFont(TextStyle::caption));
    // The function reads the field when it is called, so a changed address needs no update of the
    // button.
    m_unopenedCopy = new CopyButton(QStringLiteral("Copy the sign-in address"),
                                    [this] { return m_unopenedAddress->text(); }, nullptr, m_unopened);
    m_unopenedCopy->setObjectName(QStringLiteral("sign-in-copy-address"));
    auto *addressRow = new QHBoxLayout;
    addressRow->setContentsMargins(0, 0, 0, 0);
    addressRow->setSpacing(8);
    addressRow->addWidget(m_unopenedAddress, 1, Qt::AlignVCenter);
    addressRow->addWidget(m_unopenedCopy, 0, Qt::AlignVCenter);
    auto *unopenedLayout = new QVBoxLayout(m_unopened);
    unopenedLayout->setContentsMargins(0, 0, 0, 0);
    unopenedLayout->setSpacing(8);
    unopenedLayout->addWidget(m_unopenedNotice);
    unopenedLayout->addLayout(addressRow);

    m_failure->setFont(textStyleFont(TextStyle::caption));
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_failure->setTextInteractionFlags(Qt::NoTextInteraction);
    m_failure->setObjectName(QStringLiteral("sign-in-failure"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(header);
    layout->addWidget(m_steps);
    layout->addWidget(m_progress);
    layout->addWidget(m_failure);
    layout->addStretch(1);

    // Four signals lead to one refresh that rebuilds everything from the current state, so their
    // order does not matter and a repeated signal does no harm.
    connect(&auth, &HostedAuthManager::stateChanged, this, &SignInPromptCard::refresh);
    connect(&auth, &HostedAuthManager::signInProgressChanged, this, &SignInPromptCard::refresh);
    connect(&auth, &HostedAuthManager::unopenedSignInPageChanged, this, &SignInPromptCard::refresh);
    connect(&window, &WorkbenchView::appleLoginChanged, this, &SignInPromptCard::refresh);
    // The card may be made while a sign-in is already running or has failed. This call also gives
    // the progress, address and failure parts their first explicit visibility, which the accessors
    // below depend on.
    refresh();
}

QString SignInPromptCard::unopenedPageText()
{
    return QStringLiteral("No browser opened. Open this address in a browser:");
}

SignInPromptCard::~SignInPromptCard() = default;

SignInProgressRow *SignInPromptCard::progressRow() const
{
    // isHidden looks at the widget's own flag, as refresh last set it, and not at its parents. The
    // answer is thus right even before the sheet is on screen, when isVisible would still be
    // false. The accessors below work the same way, and callers must expect null.
    return m_progress->isHidden() ? nullptr : m_progressRow;
}

QLabel *SignInPromptCard::failureLabel() const
{
    return m_failure->isHidden() ? nullptr : m_failure;
}

QLabel *SignInPromptCard::unopenedPageNotice() const
{
    return m_unopened->isHidden() ? nullptr : m_unopenedNotice;
}

QLineEdit *SignInPromptCard::unopenedPageAddress() const
{
    return m_unopened->isHidden() ? nullptr : m_unopenedAddress;
}

CopyButton *SignInPromptCard::unopenedPageCopyButton() const
{
    return m_unopened->isHidden() ? nullptr : m_unopenedCopy;
}

void SignInPromptCard::refresh()
{
    const HostedAuthManager &auth = m_window.session().auth();
    const HostedAuthManager::State &state = auth.state();
    m_steps->setProviderSignInRunning(state.is(HostedAuthManager::State::Case::signingIn));

    const std::optional<QString> &progress = auth.signInProgress();
    // No progress gives an empty text and a hidden section. A progress text that is present but
    // empty would still show the row, with its spinner and Cancel.
    m_progressRow->setText(progress.value_or(QString()));
    m_progressRow->refresh();
    m_progress->setVisible(progress.has_value());

    const std::optional<QUrl> &unopened = auth.unopenedSignInPage();
    // Fully encoded, so the address survives being copied as plain text: a space in the query
    // stays %20 instead of turning into a blank that could cut the address short.
    const QString address = unopened ? unopened->toString(QUrl::FullyEncoded) : QString();
    // Refresh also runs for unrelated changes, such as a new appearance. Setting the same text
    // again would clear the user's selection in the field, so it is set only when it differs.
    if (m_unopenedAddress->text() != address) {
        m_unopenedAddress->setText(address);
        // setText leaves the cursor at the end, which would scroll a long address to its tail;
        // this shows its beginning.
        m_unopenedAddress->setCursorPosition(0);
    }
    m_unopened->setVisible(unopened.has_value());

    // The message is taken in the failed state alone. In other states the label is emptied as well
    // as hidden, so no old message stays behind in its text or accessible name.
    const bool failed = state.is(HostedAuthManager::State::Case::failed);
    m_failure->setText(failed ? state.message : QString());
    setAccessibleNameIfChanged(*m_failure, m_failure->text());
    setTextColor(m_failure, ViewEnvironment::of(this).color(WorkbenchStyle::danger()));
    m_failure->setVisible(failed);
}

QSize SignInPromptCard::sizeHint() const
{
    // The width is a fixed wish, while the height comes from the layout and so grows when the
    // progress or failure part is shown.
    return {preferredWidth, QWidget::sizeHint().height()};
}

bool SignInPromptCard::event(QEvent *event)
{
    // Colours are resolved values stored in the labels, so a new appearance or contrast needs them
    // worked out again.
    if (event->type() == ViewEnvironment::changeEventType())
        refresh();
    return QWidget::event(event);
}

// --- the floating Apple card ----------------------------------------------------------------

AppleSignInProgressCard::AppleSignInProgressCard(WorkbenchView &window)
    : QWidget(&window)
    , m_window(window)
    , m_row(new SignInProgressRow(window, this))
{
    setObjectName(progressIdentifier);
    // Leaves the area outside the rounded corners unfilled, so the window's content shows there.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(12);
    layout->addWidget(m_row, 1, Qt::AlignVCenter);
    refresh();
}

bool AppleSignInProgressCard::isWanted(WorkbenchView &window)
{
    // Without an Apple login origin there is no floating card, even while another provider's
    // sign-in is running.
    if (!window.appleLoginOrigin())
        return false;
    // Two phases in a row count: the wait before Apple's sign-in begins, when the auth manager may
    // not be signing in yet, and the sign-in itself.
    return window.isAppleLoginPending()
        || window.session().auth().state().is(HostedAuthManager::State::Case::signingIn);
}

void AppleSignInProgressCard::refresh()
{
    const HostedAuthManager &auth = m_window.session().auth();
    m_row->setText(auth.signInProgress().value_or(openingAppleSignIn));
    m_row->refresh();
    setAccessibleNameIfChanged(*this, m_row->text());
    // Comes after the text, because the wanted height can depend on what the row now holds.
    place();
}

void AppleSignInProgressCard::place()
{
    // Centres the card along the window's bottom edge. Were margin 20 and maximumWidth 400, a
    // window 1000 wide would give min(400, 960) = 400 at x = 300, and one 300 wide would give 260
    // at x = 20. In a window 30 wide the available width would be -10, which the next line raises
    // to 0.
    const int available = m_window.width() - 2 * margin;
    const int width = std::max(0, std::min(maximumWidth, available));
    // heightForWidth is -1 when nothing in the layout trades width for height; the size hint
    // serves then.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((m_window.width() - width) / 2, m_window.height() - margin - height, width, height);
    // Brings the card above sibling widgets that were added or raised since the last placing.
    raise();
}

void AppleSignInProgressCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    // Stroked along the inside of its edge: the 1 pt line sits half a point in.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // The path runs along the middle of the 1 pt line, so its radius is half a point smaller than
    // the card's. Were cornerRadius 12, the path would have 11.5 and the line's outer edge 11.5 +
    // 0.5 = 12.
    path.addRoundedRect(shape, cornerRadius - 0.5, cornerRadius - 0.5);
    painter.fillPath(path, environment.color(EmailSignInColors::fieldFill()));
    // Drawn after the fill, which would otherwise cover the inner half of the line. The painter
    // has no brush set, so drawPath adds just the outline.
    painter.setPen(QPen(environment.color(EmailSignInColors::idleBorder()), 1));
    painter.drawPath(path);
}
