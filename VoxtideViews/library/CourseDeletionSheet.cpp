/*
 * Gates a deletion behind a typed name and runs it as a coroutine. Each edit of the field calls
 * refreshConfirm(), with canConfirm() comparing the text with the pending name; startConfirm()
 * then goes busy and either dismisses the sheet or shows the failure and becomes usable again. The
 * warning's colour is resolved from the view environment, at construction and again at each change
 * of it.
 */
#include "library/CourseDeletionSheet.h"

#include "kit/PlainTextLabel.h"
#include "kit/RoundedBorderField.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// A container named Physics gives: Delete “Physics”?
QString quotedQuestion(const QString &name)
{
    return QStringLiteral("Delete \u201C") + name + QStringLiteral("\u201D?");
}

} // namespace

CourseDeletionSheet::CourseDeletionSheet(QWidget *window, PendingContainerDeletion pending, DeleteAction onDelete,
                                         CloseAction onClose)
    : LibrarySheet(window, sheetWidth, QStringLiteral("Delete"), std::move(onClose))
    , m_pending(std::move(pending))
    , m_onDelete(std::move(onDelete))
    , m_consequence(new PlainTextLabel)
    , m_nameField(new RoundedBorderField)
{
    addHeading(quotedQuestion(m_pending.name));

    m_consequence->setWordWrap(true);
    m_consequence->setText(containerDeletionMessage(m_pending.kind, m_pending.counts.notebooks,
                                                    m_pending.counts.notes, m_pending.counts.recordings));
    addContent(m_consequence);

    auto *prompt = new QLabel(QStringLiteral("Type the name to confirm:"));
    prompt->setFont(textStyleFont(TextStyle::callout));
    addContent(prompt);

    m_nameField->setPlaceholderText(m_pending.name);
    m_nameField->setAccessibleName(QStringLiteral("Type ") + m_pending.name + QStringLiteral(" to confirm"));
    addContent(m_nameField);

    addFailureAndButtons();
    confirmButton()->setTint(WorkbenchStyle::destructiveRed());

    connect(m_nameField, &QLineEdit::textChanged, this, &CourseDeletionSheet::refreshConfirm);
    applyColors();
    m_nameField->setFocus(Qt::OtherFocusReason);
}

CourseDeletionSheet::~CourseDeletionSheet() = default;

bool CourseDeletionSheet::canConfirm() const
{
    return typedNameMatches(m_nameField->text(), m_pending.name);
}

void CourseDeletionSheet::startConfirm()
{
    if (!m_onDelete)
        return;
    // Set before the action is called, so that a task finishing at once cannot have its
    // setWorking(false) overwritten.
    setWorking(true);
    clearFailureMessage();
    QCoro::connect(m_onDelete(), this, [this](const std::optional<QString> &failure) {
        if (!failure) {
            // Busy until the presenter has taken the sheet away.
            dismiss();
            return;
        }
        showFailure(*failure);
        // Only the failure path ends the busy state, so that the user can try again with the name
        // still typed.
        setWorking(false);
    });
}

void CourseDeletionSheet::showEvent(QShowEvent *event)
{
    LibrarySheet::showEvent(event);
    // Asked for again here because the constructor's request was made before the sheet was on
    // screen; this also returns the keyboard to the field each time the sheet is shown.
    m_nameField->setFocus(Qt::OtherFocusReason);
}

void CourseDeletionSheet::applyColors()
{
    setTextColor(m_consequence, ViewEnvironment::of(this).color(WorkbenchStyle::danger()));
}

bool CourseDeletionSheet::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        applyColors();
    return LibrarySheet::event(event);
}
