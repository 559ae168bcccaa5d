/*
 * Lists the states of an account's e-mail address and pairs them with their raw text.
 */
#pragma once

#include "foundation/RawEnum.h"

// Whether the account's address can receive mail, and if not, why.
enum class EmailAddressStatus {
    ok,
    noAddress,
    applePlaceholder,
    appleRelay,
    unverified,
};

// The text is not always the enumerator's spelling: noAddress goes with "none", and appleRelay
// with "apple_relay".
template <>
struct RawValues<EmailAddressStatus>
{
    using E = EmailAddressStatus;
    static constexpr std::array values{
        std::pair{E::ok, std::string_view{"ok"}},
        std::pair{E::noAddress, std::string_view{"none"}},
        std::pair{E::applePlaceholder, std::string_view{"apple_placeholder"}},
        std::pair{E::appleRelay, std::string_view{"apple_relay"}},
        std::pair{E::unverified, std::string_view{"unverified"}},
    };
};
