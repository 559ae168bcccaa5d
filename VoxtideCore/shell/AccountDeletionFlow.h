#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class AppSession;

// The confirmation word of an account deletion: the user types exactly it, with nothing
// trimmed or case-folded.
[[nodiscard]] bool accountDeletionConfirmationMatches(const QString &typed);

// What one main window's account deletion sheet holds: the word typed and the last
// failure. The deletion itself is the session's, one for the whole application, so a press
// repeated, a sheet opened again or a second window's sheet while it runs sends nothing
// more; its sheet shows it running. A deletion, once sent, goes on when the sheet closes.
//
// Main thread only; the session must outlive it.
class AccountDeletionFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountDeletionFlow)

public:
    explicit AccountDeletionFlow(AppSession &session, QObject *parent = nullptr);
    ~AccountDeletionFlow() override;

    [[nodiscard]] const QString &confirmation() const { return m_confirmation; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] bool isDeleting() const;
    // The submit button may be pressed: the word matches and nothing is being deleted.
    [[nodiscard]] bool canSubmit() const;

    // The warning's "Continue to permanent deletion": the sheet starts with an empty field
    // and no failure.
    void begin();
    void setConfirmation(const QString &typed);
    // The sheet closed: its text and failure go, unless the deletion is under way.
    void sheetDismissed();
    // Deletes the account unless the word does not match or a deletion runs. After a
    // success, deleted() says so; a failure's text stays in error(), with the word kept.
    void submit();

Q_SIGNALS:
    void changed();
    // The account was deleted and signed out: the sheet goes.
    void deleted();

private:
    [[nodiscard]] QCoro::Task<void> runDeletion();

    AppSession &m_session;
    QString m_confirmation;
    std::optional<QString> m_error;
};
