#pragma once

#include "auth/AccountRestrictionState.h"
#include "model/EmailPreferences.h"
#include "model/EmailPreferencesUpdate.h"
#include "workspace/WorkbenchStateArea.h"

#include <optional>

// Whose workspace the main window shows, the account's restrictions and its e-mail
// settings. The account operations change it.
//
// Main thread only; owned by the AccountWorkspace.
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
};
