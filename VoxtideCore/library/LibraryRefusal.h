#pragma once

#include "model/APIClientError.h"
#include "model/APIErrorBody.h"
#include "model/LibraryErrorCode.h"

#include <exception>
#include <optional>

// What a failed library request says, as the trash and restore operations read it: the
// library code of the error body ("code", else "error"; none when the body is missing or
// the text is no library code), the HTTP status and the body. All absent for a failure
// that is no API error.
struct LibraryRefusal
{
    std::optional<LibraryErrorCode> code;
    std::optional<int> status;
    std::optional<APIErrorBody> body;

    [[nodiscard]] static LibraryRefusal of(const std::exception_ptr &failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const APIClientError &error) {
            return {error.libraryErrorCode(), error.statusCode(), error.errorBody()};
        } catch (...) {
        }
        return {};
    }

    [[nodiscard]] std::optional<QString> parentGroupId() const { return body ? body->parentGroupId : std::nullopt; }
    [[nodiscard]] std::optional<RemoteContainerRef> current() const { return body ? body->current : std::nullopt; }
};

// The library code alone, for the operations that read nothing else of a refusal.
[[nodiscard]] inline std::optional<LibraryErrorCode> libraryFailureCode(const std::exception_ptr &failure)
{
    return failure ? LibraryRefusal::of(failure).code : std::nullopt;
}
