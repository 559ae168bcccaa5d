#pragma once

#include <exception>

// A capture start that gave up because a stop arrived meanwhile. Never shown to the
// user; recoveries ignore it.
class CaptureCancelled final : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override { return "capture was stopped while starting"; }
};
