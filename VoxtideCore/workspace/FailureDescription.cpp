/*
 * Turns a stored exception into text by rethrowing it and letting the first matching handler ask
 * the error for its description. Capture and record-stream errors go through
 * captureErrorDescription, which takes the pointer itself. A null pointer, an unknown thrown type
 * or an empty description ends in one fixed sentence.
 */
#include "workspace/FailureDescription.h"

#include "api/HTTPSession.h"
#include "audio/AudioError.h"
#include "audio/CaptureErrorText.h"
#include "audio/RecordingWriter.h"
#include "audio/RecordStreamError.h"
#include "model/AccountRestriction.h"
#include "model/APIClientError.h"
#include "model/SessionConflict.h"
#include "notestore/NoteStoreError.h"
#include "notestore/SyncError.h"
#include "realtime/RealtimeSessionError.h"
#include "recordings/AudioPlayerError.h"

namespace {

QString fallbackText()
{
    return QStringLiteral("Something went wrong. Try again.");
}

} // namespace

QString failureDescription(const std::exception_ptr &error)
{
    if (!error)
        return fallbackText();
    QString text;
    try {
        // Handlers are tried from the top, so std::exception has to stay below the specific types;
        // above them it would take any that derive from it and show their what() instead.
        std::rethrow_exception(error);
    } catch (const APIClientError &e) {
        text = e.errorDescription();
    } catch (const TransportError &e) {
        text = e.message();
    } catch (const SessionConflict &e) {
        text = e.errorDescription();
    } catch (const AccountRestriction &e) {
        text = e.errorDescription();
    } catch (const NoteStoreError &e) {
        text = e.errorDescription();
    } catch (const SyncError &e) {
        text = e.errorDescription();
    } catch (const RealtimeSessionError &e) {
        text = e.description();
    } catch (const AudioPlayerError &e) {
        text = e.errorDescription();
    } catch (const RecordingWriteError &e) {
        text = e.errorDescription();
    } catch (const AudioError &) {
        text = captureErrorDescription(error);
    } catch (const RecordStreamError &) {
        text = captureErrorDescription(error);
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    return text.isEmpty() ? fallbackText() : text;
}
