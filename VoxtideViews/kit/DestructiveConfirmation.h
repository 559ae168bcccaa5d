#pragma once

#include "kit/ConfirmationDialog.h"

#include <QString>

#include <functional>

class QLabel;
class WorkbenchButton;

// The alert that confirms an action that cannot be taken back: the question as its
// heading, then a button titled with the action in the destructive style
// ("destructive-confirm") and "Cancel" ("destructive-cancel") at the trailing edge, Cancel
// holding the keyboard; the confirmation dialog in its alert form. The action accepts the
// dialog; Cancel, Escape and the close button reject it. What the action does is the
// caller's. Main thread only.
class DestructiveConfirmation : public ConfirmationDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DestructiveConfirmation)

public:
    // Over `window`, modal to it; without a window, a window of its own.
    DestructiveConfirmation(QWidget *window, const QString &question, const QString &confirmTitle);
    ~DestructiveConfirmation() override;

    [[nodiscard]] const QString &question() const { return title(); }
    // setMessage(): a wrapping line under the question that says what the action does; none
    // by default.
    [[nodiscard]] QLabel *messageLabel() const;
    [[nodiscard]] WorkbenchButton *confirmButton() const { return buttons().front(); }
    [[nodiscard]] WorkbenchButton *cancelButton() const { return buttons().back(); }
};

// Shows a DestructiveConfirmation modal to the whole application, so that it also shows
// while the main window is hidden, and activates the application with it. `host`, when
// given, lends its window's appearance and places the alert over it. `answer` is called
// once, on the main thread, with true exactly when the destructive button was chosen;
// closing the alert in any other way answers false. The alert deletes itself once answered.
DestructiveConfirmation *confirmDestructiveAction(const QString &message, const QString &confirmTitle,
                                                  std::function<void(bool)> answer, QWidget *host = nullptr);
