#pragma once

#include "kit/WorkbenchSheet.h"

#include <QString>

#include <optional>
#include <vector>

class PlainTextLabel;
class WorkbenchButton;

// The alert that asks before something changes: its title as the heading, a message under
// it (none while it is empty), and its buttons in the order given: destructive ones in the
// destructive style, plain ones that go ahead without erasing anything, and the cancel
// button, which holds the keyboard. Two buttons sit at the trailing edge; with more they
// stack full width, so that long titles are read whole. Any button closes the dialog:
// `chosen()` says which, the cancel button rejects it and every other accepts it; Escape and
// the close button choose none, as Cancel does.
//
// A sheet over a window asks in the sheet's form; a question of the app's own (quitting,
// stopping a recording, deleting the account) in the narrower alert form, its message a
// line of secondary text.
//
// Window-modal over the window given, which owns it; without a window, a window of its own.
// Main thread only.
class ConfirmationDialog : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmationDialog)

public:
    static constexpr int dialogWidth = 380;
    static constexpr int alertWidth = 320;
    static constexpr int margin = 20;
    static constexpr int spacing = 12;
    static constexpr int alertSpacing = 16;
    static constexpr int buttonSpacing = 8;

    enum class Form {
        sheet,
        alert,
    };

    struct Button final
    {
        enum class Role {
            destructive,
            plain,
            cancel,
        };
        QString title;
        Role role = Role::destructive;
    };

    ConfirmationDialog(QWidget *window, const QString &title, const QString &message, const std::vector<Button> &buttons,
                       Form form = Form::sheet);
    ~ConfirmationDialog() override;

    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] PlainTextLabel *message() const { return m_message; }
    // Shown under the title, and read as the dialog's description; hidden while empty.
    void setMessage(const QString &message);
    [[nodiscard]] const std::vector<WorkbenchButton *> &buttons() const { return m_buttons; }
    // The button that closed the dialog, by its place in the order; none for Escape or the
    // close button, and while it is open.
    [[nodiscard]] std::optional<int> chosen() const { return m_chosen; }

Q_SIGNALS:
    // A button other than the cancel one, by its place in the order; the dialog closes.
    void buttonChosen(int index);

protected:
    bool event(QEvent *event) override;

private:
    void applyColors();

    QString m_title;
    Form m_form;
    PlainTextLabel *m_message;
    std::vector<WorkbenchButton *> m_buttons;
    std::optional<int> m_chosen;
};
