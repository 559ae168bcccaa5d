/*
 * Runs the shared life of a library sheet: the failure row, the gate before the confirm action and
 * the way out through the close action. The constructor makes the failure row and the buttons
 * without placing them, so a subclass adds its own content first and calls addFailureAndButtons()
 * last. The confirm button and Return meet in confirm(), which reaches startConfirm() only while
 * m_isWorking is clear and canConfirm() agrees. Cancel goes through reject() to dismiss(),
 * whatever is running.
 */
#include "library/LibrarySheet.h"

#include "kit/AccessibilityAnnouncement.h"
#include "kit/FinishingIndicator.h"
#include "kit/LineSymbol.h"
#include "kit/PlainTextLabel.h"
#include "kit/ReturnKeyClick.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace {

// The failure triangle, as large as a line of the label's text at this part of it.
constexpr qreal failureSymbolScale = 0.85;

WorkbenchSheet::Layout libraryLayout(int width)
{
    return {LibrarySheet::padding, LibrarySheet::spacing, Qt::Alignment(), width, width, std::nullopt};
}

} // namespace

void LibrarySheetFailure::announce(QWidget *source) const
{
    if (message)
        announceForAccessibility(source, *message);
}

// A plain title fills the optional, so this overload gives every sheet a confirm button; only the
// other one can leave it out.
LibrarySheet::LibrarySheet(QWidget *window, int width, const QString &confirmTitle, CloseAction onClose)
    : LibrarySheet(window, width, ButtonTitles{QStringLiteral("Cancel"), confirmTitle}, std::move(onClose))
{
}

LibrarySheet::LibrarySheet(QWidget *window, int width, const ButtonTitles &titles, CloseAction onClose)
    : WorkbenchSheet(window, libraryLayout(width))
    , m_onClose(std::move(onClose))
    , m_failureRow(new QWidget)
    , m_failureSymbol(new LineSymbol)
    , m_failureLabel(new PlainTextLabel)
    , m_progress(new FinishingIndicator(QString()))
    , m_cancel(new WorkbenchButton(WorkbenchButton::Style::secondary, titles.cancel))
    , m_confirm(titles.confirm ? new WorkbenchButton(WorkbenchButton::Style::primary, *titles.confirm) : nullptr)
{
    setFixedWidth(width);
    // Return is the sheet's, wherever the focus is: its buttons leave it to the sheet.
    if (m_confirm)
        ReturnKeyClick::setAnsweredByContainer(*this);

    auto *failureLayout = new QHBoxLayout(m_failureRow);
    failureLayout->setContentsMargins(0, 0, 0, 0);
    failureLayout->setSpacing(failureSymbolSpacing);
    m_failureSymbol->setSymbol(QStringLiteral("exclamationmark.triangle"), failureSymbolScale);
    failureLayout->addWidget(m_failureSymbol, 0, Qt::AlignTop);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    failureLayout->addWidget(m_failureLabel, 1);
    m_failureRow->hide();
    m_secondaryTexts.append(m_failureLabel);

    m_progress->setSpacing(0);
    m_progress->setAccessibleName(QStringLiteral("Working"));
    m_progress->hide();
    m_cancel->setAccessibleName(m_cancel->text());
    connect(m_cancel, &QAbstractButton::clicked, this, &LibrarySheet::reject);
    if (m_confirm) {
        m_confirm->setAccessibleName(m_confirm->text());
        connect(m_confirm, &QAbstractButton::clicked, this, &LibrarySheet::confirm);
    }
}

LibrarySheet::~LibrarySheet() = default;

QLabel *LibrarySheet::addHeading(const QString &title)
{
    setWindowTitle(title);
    setAccessibleName(title);
    auto *heading = new PlainTextLabel(title);
    heading->setFont(textStyleFont(TextStyle::headline));
    heading->setWordWrap(true);
    addContent(heading);
    return heading;
}

QLabel *LibrarySheet::makeSecondaryText(const QString &text)
{
    auto *label = new PlainTextLabel(text);
    label->setWordWrap(true);
    m_secondaryTexts.append(label);
    // The label joined the list just above, so this pass colours it at once; later passes follow a
    // change of the environment.
    applyColors();
    return label;
}

QLabel *LibrarySheet::addSecondaryText(const QString &text)
{
    QLabel *label = makeSecondaryText(text);
    addContent(label);
    return label;
}

void LibrarySheet::addFailureAndButtons()
{
    addContent(m_failureRow);
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(buttonSpacing);
    row->addWidget(m_progress, 0, Qt::AlignVCenter);
    // The stretch keeps the spinner at the leading edge and pushes the buttons to the trailing
    // one.
    row->addStretch(1);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    if (m_confirm)
        row->addWidget(m_confirm, 0, Qt::AlignVCenter);
    addContent(buttons);
    applyColors();
    // The first enabled state is settled here and not in the constructor, because canConfirm() is
    // pure virtual and has no implementation while the base class is being built.
    refreshConfirm();
    fitHeight();
}

void LibrarySheet::confirm()
{
    // The button is disabled while the action runs, but Return, a second click of a double
    // click already queued, or a press that arrives before the button repaints must not
    // start it again either.
    if (!m_confirm || m_isWorking || !canConfirm())
        return;
    // Nothing here marks the sheet as working: startConfirm() has to call setWorking(true) itself,
    // or a second press would start the action again.
    startConfirm();
}

void LibrarySheet::reject()
{
    // Hides the dialog and emits finished() first, so the close action meets a sheet that is
    // already closed.
    QDialog::reject();
    dismiss();
}

void LibrarySheet::dismiss()
{
    // A presenter that closes the sheet from its close action comes back through reject():
    // it is asked once.
    if (m_dismissing)
        return;
    m_dismissing = true;
    // The presenter may delete the sheet from its close action.
    const QPointer<LibrarySheet> alive(this);
    // Called through a local copy: if the close action deletes the sheet, m_onClose dies with it
    // while the function is still running.
    if (CloseAction close = m_onClose)
        close();
    // A sheet that lives on, perhaps to be shown again, can ask its presenter anew the next time.
    if (alive)
        m_dismissing = false;
}

void LibrarySheet::setWorking(bool working)
{
    m_isWorking = working;
    m_progress->setVisible(working);
    refreshConfirm();
}

void LibrarySheet::showFailure(const QString &text)
{
    m_failure.show(text);
    refreshFailure();
    // Read out last, when the label already shows the text.
    m_failure.announce(this);
}

void LibrarySheet::clearFailureMessage()
{
    // The counter stays as it is: a text shown as number 1, cleared and shown again becomes number
    // 2, so the two failures still compare as different.
    m_failure.message.reset();
    refreshFailure();
}

void LibrarySheet::refreshFailure()
{
    m_failureLabel->setText(m_failure.message.value_or(QString()));
    m_failureRow->setVisible(m_failure.message.has_value());
    fitHeight();
}

void LibrarySheet::fitHeight()
{
    fitHeightToContent();
}

void LibrarySheet::showEvent(QShowEvent *event)
{
    fitHeight();
    WorkbenchSheet::showEvent(event);
}

void LibrarySheet::refreshConfirm()
{
    // The same two conditions as in confirm(), which tests them again because canConfirm() may
    // have changed without a call to this method.
    if (m_confirm)
        m_confirm->setEnabled(!m_isWorking && canConfirm());
}

void LibrarySheet::keyPressEvent(QKeyEvent *event)
{
    if (m_confirm && ReturnKeyClick::isPlainReturn(*event)) {
        // Accepted even when confirm() refuses or the key repeats, so that Return does not travel
        // on to the dialog's default handling.
        event->accept();
        // A held Return confirms once.
        if (!event->isAutoRepeat())
            confirm();
        return;
    }
    WorkbenchSheet::keyPressEvent(event);
}

void LibrarySheet::applyColors()
{
    const QColor secondary = ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary);
    for (QLabel *label : std::as_const(m_secondaryTexts))
        setTextColor(label, secondary);
}

bool LibrarySheet::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        applyColors();
    return WorkbenchSheet::event(event);
}
