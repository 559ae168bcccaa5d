#pragma once

// A notes model built on its own, as the tests of the notes model and of the models that place
// notes through it build one: the account's workspace signed in as alice at the stand-in back
// end, a note store in a temporary folder, a manual clock, and insights that ask the
// recordings nothing. `Host` answers what the notes ask of the live session and the library.

#include "auth/TestJwt.h"
#include "insights/InsightsHost.h"
#include "insights/InsightsModel.h"
#include "notes/NotesModel.h"
#include "notestore/LocalNoteStore.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/ManualWorkbenchClock.h"

#include <QJsonObject>
#include <QTemporaryDir>

namespace NotesTest {

// The notes only read the insights' state; nothing here asks the recordings' side anything.
class NoInsightsHost final : public InsightsHost
{
public:
    [[nodiscard]] const Recording *recording(const QString &) const override { return nullptr; }
    [[nodiscard]] bool canUseRecordingAI(const QString &) const override { return false; }
    [[nodiscard]] LanguageCode selectedOutputLanguage() const override { return LanguageCode::japanese; }
    [[nodiscard]] bool needsRecordingOutline(const QString &) const override { return false; }
    void applyRecordingOutline(const LiveOutline &, const QString &) override {}
};

// An access token whose subject is `subject`.
[[nodiscard]] inline QString tokenOf(const QString &subject)
{
    return AuthTest::jwt(QJsonObject{{s("sub"), subject}});
}

template <class Host>
struct NotesModelParts
{
    StandInBackend backend;
    const QString aliceToken = backend.acceptToken(s("alice"), tokenOf(s("alice")));
    AccountWorkspace workspace{SessionAPIClient{backend.apiBaseURL(), std::nullopt, aliceToken, HTTPSession()},
                               s("anonymous")};
    Host host;
    QTemporaryDir folder;
    LocalNoteStore store{folder.path()};
    NoInsightsHost insightsHost;
    ManualWorkbenchClock clock;
    InsightsModel insights{workspace, insightsHost, clock};
    NotesModel notes{workspace, host, store, insights, clock};
};

} // namespace NotesTest
