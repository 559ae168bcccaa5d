#pragma once

#include "model/APIClientError.h"
#include "model/LibraryErrorCode.h"

#include <exception>
#include <optional>

// The library code a failed library request carries: the API error body's "code" (else
// its "error") read as a LibraryErrorCode; none for every other failure, a body without a
// known code included. Never throws.
[[nodiscard]] inline std::optional<LibraryErrorCode> libraryFailureCode(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const APIClientError &error) {
        return error.libraryErrorCode();
    } catch (...) {
    }
    return std::nullopt;
}
