#pragma once

#include <QString>

#include <exception>

// The user-facing text of any failure a workbench operation meets: each of our error
// types gives its own description; anything else its what(). Never empty, never throws.
[[nodiscard]] QString failureDescription(const std::exception_ptr &error);
