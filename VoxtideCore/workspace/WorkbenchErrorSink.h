#pragma once

#include "workspace/SheetErrorCapture.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class WorkbenchBannerState;

// Where a workbench operation reports a failure: the main window's banner, or the sheet
// that started the operation while that sheet's capture is open. A small value handed
// down into the operation and into everything it awaits, so that two sheet actions
// running at once each capture only their own failures, while work started elsewhere
// (a timer, a network reaction) always reaches the banner.
//
// Main thread only. Holds the banner weakly: once the model is gone, reports go nowhere.
class WorkbenchErrorSink final
{
public:
    // Reports nowhere.
    WorkbenchErrorSink() = default;
    explicit WorkbenchErrorSink(WorkbenchBannerState &banner, std::shared_ptr<SheetErrorCapture> capture = {});

    // The same banner, captured by `capture` while it is open.
    [[nodiscard]] WorkbenchErrorSink capturing(std::shared_ptr<SheetErrorCapture> capture) const;

    // The routed write of the banner error: into an open capture (replacing what it
    // held, none included), else into the banner.
    void report(std::optional<QString> text) const;

    // What an entry point does with a failure it caught: a cancellation is never shown;
    // anything else is reported as `prefix` followed by the error's description.
    void reportFailure(const std::exception_ptr &error, const QString &prefix = {}) const;

    [[nodiscard]] const std::shared_ptr<SheetErrorCapture> &capture() const { return m_capture; }

private:
    QPointer<WorkbenchBannerState> m_banner;
    std::shared_ptr<SheetErrorCapture> m_capture;
};

// One sheet action, in the order the sheets need: open a capture, run `operation` with a
// sink that reports into it, close it, take its text. When the operation failed (answered
// false), the result is the captured text or else `fixedMessage`; and when the sheet that
// asked is gone by then (`sheetIsGone` answers true), the text also goes to the banner.
// None when the operation succeeded.
//
// Pass the two functions as named std::function values: g++ 12 destroys a lambda that is
// converted to a coroutine's parameter inside a co_await expression twice.
[[nodiscard]] QCoro::Task<std::optional<QString>>
runSheetAction(WorkbenchErrorSink banner, std::function<QCoro::Task<bool>(WorkbenchErrorSink)> operation,
               QString fixedMessage, std::function<bool()> sheetIsGone);
