#pragma once

#include "model/APIClientError.h"
#include "support/RunCoro.h"

#include <gtest/gtest.h>

// The APIClientError that `task` fails with. An operation that succeeds, or fails with
// another error, fails the test.
template <typename T>
APIClientError apiFailure(QCoro::Task<T> task)
{
    try {
        runCoro(std::move(task));
    } catch (const APIClientError &error) {
        return error;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "failed with another error: " << other.what();
        return APIClientError::invalidBaseURL();
    }
    ADD_FAILURE() << "the operation succeeded";
    return APIClientError::invalidBaseURL();
}
