#pragma once

#include <QWidget>

class LineSymbol;
class QLabel;
class WorkbenchButton;

// What the support window shows when the chat page cannot be loaded: a symbol, "The support
// chat could not be loaded.", the support address as a mail link, and "Retry", which Return
// presses. A screen reader reads it as one group of its texts and the button. Main thread only.
class SupportChatFailureView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportChatFailureView)

public:
    explicit SupportChatFailureView(QWidget *parent = nullptr);
    ~SupportChatFailureView() override;

    [[nodiscard]] WorkbenchButton &retryButton() { return *m_retry; }

Q_SIGNALS:
    void retryRequested();
    // The mail link was followed.
    void mailLinkActivated(const QUrl &address);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyEnvironment();

    LineSymbol *m_symbol;
    QLabel *m_title;
    QLabel *m_mail;
    WorkbenchButton *m_retry;
};
