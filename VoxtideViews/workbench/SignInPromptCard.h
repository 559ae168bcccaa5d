#pragma once

#include <QPointer>
#include <QWidget>

class CopyButton;
class EmailSignInSteps;
class FinishingIndicator;
class QAbstractButton;
class QLabel;
class QLineEdit;
class WorkbenchButton;
class WorkbenchView;

// A running sign-in's progress: a small spinner, the step the sign-in manager is at, and
// "Cancel", which abandons it. Cancel waits while a Sign in with Apple has been asked for
// but its sheet has not closed yet. Main thread only.
class SignInProgressRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInProgressRow)

public:
    explicit SignInProgressRow(WorkbenchView &window, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QAbstractButton *cancelButton() const;

    // Follows the window's pending Sign in with Apple.
    void refresh();

protected:
    bool event(QEvent *event) override;

private:
    WorkbenchView &m_window;
    FinishingIndicator *m_spinner;
    QLabel *m_label;
    QAbstractButton *m_cancel;
};

// What the main window's sign-in sheet shows: a close button, the e-mail sign-in steps with
// the provider buttons, the progress of a provider's sign-in in the browser with a way to
// cancel it, the page's address to open by hand when no browser could be opened for it
// (selectable, with a copy button), and the last sign-in failure. The steps run the sheet's e-mail flow, which the
// window keeps until the sheet closes. Its window title, which names the sheet, is the
// title of the step on screen. Main thread only.
class SignInPromptCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInPromptCard)

public:
    static constexpr int spacing = 18;
    // As wide as the sign-in sheet lets its content be (390 less 28 on each side); the sheet
    // centres its content at the width it asks for.
    static constexpr int preferredWidth = 334;

    SignInPromptCard(WorkbenchView &window, QWidget *parent = nullptr);
    ~SignInPromptCard() override;

    [[nodiscard]] WorkbenchButton *closeButton() const { return m_close; }
    [[nodiscard]] EmailSignInSteps *steps() const { return m_steps; }
    // Null while no sign-in runs.
    [[nodiscard]] SignInProgressRow *progressRow() const;
    // Null while the last sign-in did not fail.
    [[nodiscard]] QLabel *failureLabel() const;
    // While the running sign-in's page could not be opened in a browser: what says so, the
    // page's address and the button that copies it; null otherwise.
    [[nodiscard]] QLabel *unopenedPageNotice() const;
    [[nodiscard]] QLineEdit *unopenedPageAddress() const;
    [[nodiscard]] CopyButton *unopenedPageCopyButton() const;

    // What the card says when no browser could be opened for the sign-in page.
    [[nodiscard]] static QString unopenedPageText();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;

private:
    void refresh();

    WorkbenchView &m_window;
    WorkbenchButton *m_close;
    EmailSignInSteps *m_steps;
    QWidget *m_progress;
    SignInProgressRow *m_progressRow;
    QWidget *m_unopened;
    QLabel *m_unopenedNotice;
    QLineEdit *m_unopenedAddress;
    CopyButton *m_unopenedCopy;
    QLabel *m_failure;
};

// While a Sign in with Apple of the sign-in sheet is asked for or runs: a floating card
// at the bottom of the window with its progress ("Opening Apple sign-in…" until the sign-in
// manager says more) and "Cancel". The window places it. Main thread only.
class AppleSignInProgressCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppleSignInProgressCard)

public:
    static constexpr int padding = 16;
    static constexpr int margin = 20;
    static constexpr int maximumWidth = 420;
    static constexpr qreal cornerRadius = 12;

    explicit AppleSignInProgressCard(WorkbenchView &window);

    [[nodiscard]] SignInProgressRow *row() const { return m_row; }
    // Whether it should show now, and its text.
    [[nodiscard]] static bool isWanted(WorkbenchView &window);
    void refresh();
    // Bottom-centred in the window, at most 420 wide, 20 from the edges.
    void place();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkbenchView &m_window;
    SignInProgressRow *m_row;
};
