#pragma once

#include <QString>

#include <optional>

// The error line of one sheet action (creating a course, choosing where to restore an
// item): while the capture is open, the failures reported by the operation the sheet
// started land here instead of the banner. Open from creation until the operation
// returns; never reused.
//
// Main thread only.
class SheetErrorCapture final
{
public:
    SheetErrorCapture() = default;
    SheetErrorCapture(const SheetErrorCapture &) = delete;
    SheetErrorCapture &operator=(const SheetErrorCapture &) = delete;

    [[nodiscard]] bool isOpen() const { return m_isOpen; }
    // The last text reported while open, none included.
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    void record(std::optional<QString> text) { m_error = std::move(text); }

    // From now on reports pass by to the banner. Returns the captured text.
    std::optional<QString> close()
    {
        m_isOpen = false;
        return m_error;
    }

private:
    std::optional<QString> m_error;
    bool m_isOpen = true;
};
