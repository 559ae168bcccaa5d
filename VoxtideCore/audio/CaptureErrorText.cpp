#include "audio/CaptureErrorText.h"

#include "audio/AudioError.h"
#include "audio/CaptureCancelled.h"
#include "audio/RecordStreamError.h"

QString captureErrorDescription(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown");
    try {
        std::rethrow_exception(error);
    } catch (const AudioError &e) {
        return e.errorDescription();
    } catch (const RecordStreamError &e) {
        return e.errorDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

QString systemAudioErrorMessage(std::exception_ptr error)
{
    // The sound server asks for no permission to record what it plays, so there is no
    // permission text here: every failure speaks for itself.
    return captureErrorDescription(std::move(error));
}
