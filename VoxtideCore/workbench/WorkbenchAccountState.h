#pragma once

#include "auth/AccountRestrictionState.h"
#include "model/EmailPreferences.h"
#include "model/EmailPreferencesUpdate.h"
#include "workbench/WorkbenchStateArea.h"

#include <functional>
#include <optional>

// Whose workspace the main window shows, the account's restrictions and its e-mail
// settings. The account operations change it.
//
// Main thread only; owned by the WorkbenchModel.
class WorkbenchAccountState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchAccountState)

public:
    explicit WorkbenchAccountState(QObject *parent = nullptr)
        : WorkbenchStateArea(parent)
    {
    }

    // --- published ------------------------------------------------------------
    // The restriction in force, the alert to show, whether that alert signs the user out,
    // and the last restriction alerted.
    Published<AccountRestrictionState> accountRestrictions{*this};
    Published<std::optional<EmailPreferences>> emailPreferences{*this};
    // A change of those settings being saved.
    Published<std::optional<EmailPreferencesChange>> emailPreferencesSaving{*this};

    // --- plain ----------------------------------------------------------------
    // The signed-out workspace of this computer is shown; false until the first access
    // token is applied.
    bool isAnonymousWorkspace = false;
    // Incremented on every account change; work started under an older epoch drops its
    // result.
    qint64 accountEpoch = 0;
    // Called when the service rejects the access token; the application shell installs it.
    std::function<void()> onAccessTokenRejected;
    qint64 emailPreferencesChangeCount = 0;
    // Only the save holding the newest ticket clears emailPreferencesSaving.
    qint64 emailPreferencesSavingTicket = 0;
};
