/*
 * Routes a failure text to a sheet's capture while that is open, and otherwise to the banner.
 * runSheetAction gives its operation a sink with a fresh capture, closes the capture when the
 * operation ends, and returns the captured text to its caller. The sink is copied, never altered,
 * so the caller's own routing stays as it was.
 */
#include "workspace/WorkbenchErrorSink.h"

#include "workspace/ErrorClassifiers.h"
#include "workspace/FailureDescription.h"
#include "workspace/WorkbenchBannerState.h"

WorkbenchErrorSink::WorkbenchErrorSink(WorkbenchBannerState &banner, std::shared_ptr<SheetErrorCapture> capture)
    : m_banner(&banner)
    , m_capture(std::move(capture))
{
}

WorkbenchErrorSink WorkbenchErrorSink::capturing(std::shared_ptr<SheetErrorCapture> capture) const
{
    WorkbenchErrorSink sink = *this;
    sink.m_capture = std::move(capture);
    return sink;
}

void WorkbenchErrorSink::report(std::optional<QString> text) const
{
    if (m_capture && m_capture->isOpen()) {
        m_capture->record(std::move(text));
        return;
    }
    if (m_banner)
        m_banner->bannerError.set(std::move(text));
}

void WorkbenchErrorSink::reportFailure(const std::exception_ptr &error, const QString &prefix) const
{
    if (!error || isCancellationError(error))
        return;
    report(prefix + failureDescription(error));
}

QCoro::Task<std::optional<QString>>
runSheetAction(WorkbenchErrorSink banner, std::function<QCoro::Task<bool>(WorkbenchErrorSink)> operation,
               QString fixedMessage, std::function<bool()> sheetIsGone)
{
    const auto capture = std::make_shared<SheetErrorCapture>();
    bool succeeded = false;
    try {
        succeeded = co_await operation(banner.capturing(capture));
    } catch (...) {
        // Closed on a throw too, so that work still holding this sink reports to the banner from
        // now on.
        capture->close();
        throw;
    }
    const std::optional<QString> captured = capture->close();
    if (succeeded)
        co_return std::nullopt;

    // reportFailure() drops a cancellation, so an operation that fails that way can leave the
    // capture empty and yield fixedMessage.
    const QString text = captured.value_or(fixedMessage);
    if (sheetIsGone && sheetIsGone())
        banner.capturing(nullptr).report(text);
    co_return text;
}
