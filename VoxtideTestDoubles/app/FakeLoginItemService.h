#pragma once

#include "app/LoginItemService.h"

#include <QStringList>

#include <optional>

// A login item whose desktop does what the test says: it takes a request, holds it back (as
// a desktop that still needs the user's approval), or refuses it with a message. Records
// every request.
class FakeLoginItemService final : public LoginItemService
{
public:
    enum class Answer {
        takes,
        holdsBack, // accepts the request but keeps reporting the state it had
        refuses,
    };

    [[nodiscard]] bool isEnabled() const override { return enabled; }
    void registerItem() override { answer(u"register", true); }
    void unregisterItem() override
    {
        // As the desktop's: nothing to do for an item that was never registered.
        if (!enabled && next != Answer::refuses) {
            requests.append(QStringLiteral("unregister (nothing registered)"));
            return;
        }
        answer(u"unregister", false);
    }
    [[nodiscard]] QUrl settingsURL() const override { return QUrl(QStringLiteral("file:///login-items")); }

    bool enabled = false;
    Answer next = Answer::takes;
    QString refusal = QStringLiteral("The autostart folder is not writable.");
    QStringList requests;

private:
    void answer(QStringView request, bool state)
    {
        requests.append(request.toString());
        switch (next) {
        case Answer::takes:
            enabled = state;
            break;
        case Answer::holdsBack:
            break;
        case Answer::refuses:
            throw LoginItemError(refusal);
        }
    }
};
