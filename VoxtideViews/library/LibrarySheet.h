#pragma once

#include "kit/WorkbenchSheet.h"

#include <QString>

#include <functional>
#include <optional>

class FinishingIndicator;
class QLabel;
class LineSymbol;
class WorkbenchButton;

// What went wrong in a library sheet: the text under its controls (none shows nothing) and a
// counter raised with every new text, so that the same text set twice is read out twice.
struct LibrarySheetFailure
{
    std::optional<QString> message;
    int announcement = 0;

    // A new failure text, announced once more.
    void show(const QString &text)
    {
        message = text;
        ++announcement;
    }
    // Speaks the message, when there is one, through the screen reader of `source`'s window.
    void announce(QWidget *source) const;

    friend bool operator==(const LibrarySheetFailure &, const LibrarySheetFailure &) = default;
};

// The frame the library's sheets share: a column 16 apart, 24 around, of a fixed width, whose
// last two rows are the failure label (the warning triangle and the text, secondary, wrapped)
// and the button row: a small spinner while an action runs, then "Cancel" and the confirm
// button at the trailing edge.
//
// Cancel, Escape and the close button hand the dismissal to the presenter's close action and
// are never disabled. The confirm button and Return anywhere in the sheet start the sheet's
// action once: while it runs the button is disabled and further clicks, double clicks and
// Returns (held or pressed again) are ignored. A sheet without a confirm button has no
// action of Return: it goes to the focused control. The presenter's actions may outlive the sheet;
// what they answer after it is gone is dropped.
//
// Main thread only.
class LibrarySheet : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibrarySheet)

public:
    static constexpr int padding = 24;
    static constexpr int spacing = 16;
    static constexpr int buttonSpacing = 8;
    static constexpr int failureSymbolSpacing = 6;

    using CloseAction = std::function<void()>;

    ~LibrarySheet() override;

    [[nodiscard]] const LibrarySheetFailure &failure() const { return m_failure; }
    [[nodiscard]] bool isWorking() const { return m_isWorking; }

    [[nodiscard]] WorkbenchButton *cancelButton() const { return m_cancel; }
    // Null in a sheet without one.
    [[nodiscard]] WorkbenchButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QWidget *failureRow() const { return m_failureRow; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failureLabel; }
    [[nodiscard]] FinishingIndicator *progressIndicator() const { return m_progress; }

    // The action of the confirm button and of Return: runs only while the button is enabled.
    void confirm();
    // Cancel and Escape: the presenter's close action.
    void reject() override;

protected:
    struct ButtonTitles
    {
        QString cancel;
        // None: the sheet has no confirm button, and its own buttons act instead.
        std::optional<QString> confirm;
    };

    LibrarySheet(QWidget *window, int width, const QString &confirmTitle, CloseAction onClose);
    LibrarySheet(QWidget *window, int width, const ButtonTitles &titles, CloseAction onClose);

    // The heading in the headline font, which names the sheet.
    QLabel *addHeading(const QString &title);
    // A wrapping text of the secondary grey, for the sheet's column or a row of its own.
    QLabel *makeSecondaryText(const QString &text);
    QLabel *addSecondaryText(const QString &text);
    // The failure label and the button row, after the sheet's own content.
    void addFailureAndButtons();

    // Whether the confirm action may run now, apart from an action running.
    [[nodiscard]] virtual bool canConfirm() const = 0;
    // Starts the confirm action; called only when it may run and nothing runs.
    virtual void startConfirm() = 0;

    void setWorking(bool working);
    void showFailure(const QString &text);
    void clearFailureMessage();
    // Enables the confirm button as canConfirm() and the running action allow.
    void refreshConfirm();
    // Makes the sheet as tall as its content at its width, after the content changed.
    void fitHeight();
    // Asks the presenter to dismiss the sheet; nothing of the sheet is touched after it.
    void dismiss();

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refreshFailure();
    void applyColors();

    CloseAction m_onClose;
    LibrarySheetFailure m_failure;
    bool m_isWorking = false;
    bool m_dismissing = false;
    QWidget *m_failureRow;
    LineSymbol *m_failureSymbol;
    QLabel *m_failureLabel;
    FinishingIndicator *m_progress;
    WorkbenchButton *m_cancel;
    WorkbenchButton *m_confirm;
    QList<QLabel *> m_secondaryTexts;
};
