#pragma once

#include "model/AccountRestriction.h"

#include <QString>
#include <QWidget>

#include <optional>

class AccountRestrictionNotice;
class PlainTextLabel;
class QLabel;
class SignatureRecordButton;
class WorkbenchButton;

// What the live page shows before a session, in one centred column 16 apart. Signed in:
// the large record button, "Start recording" under it and, while a restriction of the
// account blocks starting, the button disabled with the restriction as its tooltip and
// the restriction's notice under the label. Signed out: why live translation needs an
// account and a "Sign in" button (disabled while a sign-in runs). Always, last: the
// capture source and the language pair, and the keyboard hint.
//
// It shows the state its page sets and reports the two buttons; it decides nothing
// itself. Main thread only.
class IdleStage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IdleStage)

public:
    struct State
    {
        bool isSignedIn = false;
        bool isSigningIn = false;
        std::optional<AccountRestriction> restriction; // blocking a start
        QString sourceLine;                              // "Microphone · English → 普通话"

        friend bool operator==(const State &, const State &) = default;
    };

    static constexpr int spacing = 16;
    // The widest the wrapping texts grow.
    static constexpr int textWidth = 440;

    explicit IdleStage(QWidget *parent = nullptr);
    ~IdleStage() override;

    void setState(const State &state);
    [[nodiscard]] const State &state() const { return m_state; }

    // The record button's tooltip when nothing blocks a start.
    [[nodiscard]] static QString startRecordingHelp();

    [[nodiscard]] SignatureRecordButton *recordButton() const { return m_record; }
    [[nodiscard]] WorkbenchButton *signInButton() const { return m_signIn; }
    // Null while no restriction blocks a start.
    [[nodiscard]] AccountRestrictionNotice *restrictionNotice() const { return m_notice; }
    // The texts a person reads now, top to bottom (the record label included, though a
    // screen reader skips it: the button says the same).
    [[nodiscard]] QStringList visibleTexts() const;

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void recordRequested();
    void signInRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class DecorativeText;

    void apply();
    void layoutColumn();
    // The column's items as shown now, with the height each takes at `width`.
    [[nodiscard]] QList<std::pair<QWidget *, int>> columnItems(int width) const;

    State m_state;
    SignatureRecordButton *m_record;
    DecorativeText *m_recordTitle;
    AccountRestrictionNotice *m_notice = nullptr;
    QLabel *m_signedOutMessage;
    WorkbenchButton *m_signIn;
    PlainTextLabel *m_sourceLine;
    QLabel *m_hint;
};
