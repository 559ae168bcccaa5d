#pragma once

#include <QString>

// How one e-mail preference change ended, as the screen receives it.
struct EmailPreferencesChangeOutcome
{
    enum class Kind {
        failed,     // did not take effect; `message` says why
        saved,      // the back end holds the requested value
        restricted, // the refusal carried an account restriction, whose alert takes over
        superseded, // nothing to report: not sent, or answered too late to matter
    };

    Kind kind = Kind::superseded;
    QString message; // only with failed

    [[nodiscard]] static EmailPreferencesChangeOutcome failed(QString message) { return {Kind::failed, std::move(message)}; }
    [[nodiscard]] static EmailPreferencesChangeOutcome of(Kind kind) { return {kind, {}}; }

    friend bool operator==(const EmailPreferencesChangeOutcome &a, const EmailPreferencesChangeOutcome &b)
    {
        return a.kind == b.kind && (a.kind != Kind::failed || a.message == b.message);
    }
};
