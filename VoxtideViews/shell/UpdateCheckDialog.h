#pragma once

#include "app/UpdateCheckResult.h"
#include "kit/WorkbenchSheet.h"

#include <functional>

class PlainTextLabel;
class WorkbenchButton;

// What a check for updates found, over the window that asked: up to date, a failure with its
// reason, or an offered release with its notes (plain text: they come from the feed) and its
// download page, which opens only at an https address; any other address is refused on the
// dialog, with the reason, and never opened. Main thread only.
class UpdateCheckDialog final : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateCheckDialog)

public:
    using URLOpener = std::function<void(const QUrl &url)>;

    static constexpr int dialogWidth = 420;
    static constexpr int notesHeight = 160;

    UpdateCheckDialog(QWidget *window, const UpdateCheckResult &result, URLOpener openURL);
    ~UpdateCheckDialog() override;

    // The offered release's notes; null without an offer.
    [[nodiscard]] PlainTextLabel *notes() const { return m_notes; }
    // "Download Page" with an offer; null otherwise.
    [[nodiscard]] WorkbenchButton *downloadButton() const { return m_download; }
    // Why the page was not opened; empty until it was refused.
    [[nodiscard]] QString refusal() const;

private:
    void openPage();

    UpdateCheckResult m_result;
    URLOpener m_openURL;
    PlainTextLabel *m_notes = nullptr;
    PlainTextLabel *m_refusal;
    WorkbenchButton *m_download = nullptr;
};
