/*
 * Asks for a name in a single field, passing each edit to the presenter's callback and then
 * re-evaluating whether the sheet may be confirmed, which canConfirm() decides from the field's
 * current text.
 */
#include "library/ContainerNamePrompt.h"

#include "kit/RoundedBorderField.h"
#include "shell/CourseSheetsFlow.h"

#include <QLineEdit>

ContainerNamePrompt::ContainerNamePrompt(QWidget *window, const Texts &texts, const QString &text,
                                         TextAction onTextChanged, CreateAction onCreate, CloseAction onClose)
    : LibrarySheet(window, promptWidth, QStringLiteral("Create"), std::move(onClose))
    , m_onTextChanged(std::move(onTextChanged))
    , m_onCreate(std::move(onCreate))
    , m_nameField(new RoundedBorderField)
{
    addHeading(texts.title);
    m_nameField->setPlaceholderText(texts.placeholder);
    m_nameField->setAccessibleName(texts.placeholder);
    // Set before textChanged is connected, so the starting text is not reported back as an edit.
    m_nameField->setText(text);
    addContent(m_nameField);
    addFailureAndButtons();

    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString &typed) {
        if (m_onTextChanged)
            m_onTextChanged(typed);
        refreshConfirm();
    });
    m_nameField->setFocus(Qt::OtherFocusReason);
}

ContainerNamePrompt::~ContainerNamePrompt() = default;

bool ContainerNamePrompt::canConfirm() const
{
    return isCreatableContainerName(m_nameField->text());
}

// Runs a copy of the callback, which stays alive even if the call destroys the prompt and its
// members. An empty callback does nothing.
void ContainerNamePrompt::startConfirm()
{
    // The presenter closes the prompt; nothing of it is touched after this.
    if (CreateAction create = m_onCreate)
        create();
}

void ContainerNamePrompt::showEvent(QShowEvent *event)
{
    LibrarySheet::showEvent(event);
    // Repeated after the base class's show handling, so the field has the last word on focus.
    m_nameField->setFocus(Qt::OtherFocusReason);
}
