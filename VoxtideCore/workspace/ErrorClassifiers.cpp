/*
 * Each test rethrows the stored exception inside its own try block, since an exception_ptr shows
 * its type only to a handler, and turns the match into a bool. A null pointer or an unrelated type
 * gives false. AccountWorkspace uses the cancellation and not-found tests to decide how a settings
 * request ended.
 */
#include "workspace/ErrorClassifiers.h"

#include "api/HTTPSession.h"
#include "audio/CaptureCancelled.h"
#include "model/APIClientError.h"
#include "model/LibraryErrorCode.h"
#include "realtime/RealtimeSessionError.h"
#include "workspace/TaskHandle.h"

bool isRecordingPurgedError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &clientError) {
        const std::optional<int> status = clientError.statusCode();
        // Status and code must both fit: a 404 carrying the purged code gives false, as does an
        // error without a status, because an empty optional differs from both numbers.
        if (clientError.kind() != APIClientError::Kind::httpStatus || (status != 403 && status != 410))
            return false;
        const std::optional<APIErrorBody> body = clientError.errorBody();
        return body && body->effectiveCode() == rawValue(LibraryErrorCode::recordingPurged);
    } catch (...) {
        return false;
    }
}

bool isPurgeInProgressError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &clientError) {
        return clientError.libraryErrorCode() == LibraryErrorCode::purgeInProgress;
    } catch (...) {
        return false;
    }
}

bool isNotFoundError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &apiError) {
        // An error without a status compares unequal to 404 and gives false.
        return apiError.statusCode() == 404;
    } catch (...) {
        return false;
    }
}

bool isCancellationError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelled &) {
        return true;
    } catch (const CaptureCancelled &) {
        return true;
    } catch (const RealtimeWaitCancelled &) {
        return true;
    } catch (const TransportError &transport) {
        return transport.isCancellation();
    } catch (...) {
        return false;
    }
}
