#pragma once

// Whether the back end offers a trash listing, as a capability probe found out.
// `failed` says nothing either way (no connection, an unexpected status).
enum class LibraryCapabilityProbe {
    supported,
    unsupported,
    failed,
};
