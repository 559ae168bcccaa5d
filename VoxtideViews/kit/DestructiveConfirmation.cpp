/*
 * Specialises the confirmation dialog to one destructive button and a cancel button, and offers a
 * function that shows it and reports a yes or no. That function turns the dialog's finished signal
 * into a single call of the caller's answer.
 */
#include "kit/DestructiveConfirmation.h"

#include "kit/PlainTextLabel.h"
#include "kit/WorkbenchButton.h"

#include <memory>

DestructiveConfirmation::DestructiveConfirmation(QWidget *window, const QString &question, const QString &confirmTitle)
    : ConfirmationDialog(window, question, QString(),
                         {{confirmTitle, Button::Role::destructive}, {QStringLiteral("Cancel"), Button::Role::cancel}},
                         Form::alert)
{
    // confirmButton() and cancelButton() are the first and last of the list passed above, so its
    // order must stay. These names replace the general ones set by the base constructor.
    confirmButton()->setObjectName(QStringLiteral("destructive-confirm"));
    cancelButton()->setObjectName(QStringLiteral("destructive-cancel"));
}

DestructiveConfirmation::~DestructiveConfirmation() = default;

QLabel *DestructiveConfirmation::messageLabel() const
{
    return message();
}

DestructiveConfirmation *confirmDestructiveAction(const QString &message, const QString &confirmTitle,
                                                  std::function<void(bool)> answer, QWidget *host)
{
    auto *alert = new DestructiveConfirmation(host ? host->window() : nullptr, message, confirmTitle);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Set before show(), because Qt applies a change of modality to a visible window only when it
    // is shown again.
    alert->setWindowModality(Qt::ApplicationModal);
    // Answered once: by the button chosen, or as a refusal when the alert goes otherwise.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(alert, &QDialog::finished, alert, [answer = std::move(answer), answered](int result) {
        if (*answered)
            return;
        *answered = true;
        answer(result == QDialog::Accepted);
    });
    alert->show();
    alert->raise();
    alert->activateWindow();
    return alert;
}
