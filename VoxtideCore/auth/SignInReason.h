#pragma once

// Why the user is being asked to sign in.
enum class SignInReason {
    startTranslation,
};
