/*
 * Checks the words the workbench shows for given state, without building any widget. Table-driven
 * cases feed plain values to the label functions and banner factories, then compare the text
 * exactly. Some tests go on to fill a state object and check that the overload reading it agrees.
 * The last test reports, posts and dismisses in sequence, so its steps depend on the order in
 * which they stand.
 */
#include "library/WorkbenchLibraryState.h"
#include "live/WorkbenchCaptureState.h"
#include "notes/WorkbenchNotesState.h"
#include "support/TestStrings.h"
#include "workbench/WorkbenchBannerContent.h"
#include "workbench/WorkbenchStatusTexts.h"
#include "workspace/AccountWorkspace.h"

#include <gtest/gtest.h>

namespace {

// Converts to UTF-8, so the expected literals, Chinese, Korean and Arabic among them, are compared
// byte for byte and a failure prints as text.
std::string str(const QString &text)
{
    return text.toStdString();
}

// --- status texts ----------------------------------------------------------------

TEST(StatusTexts, ReturnToRecordingShowsMinutesUnwrappedAndSecondsWithinTheMinute)
{
    // Partial seconds are dropped, not rounded: 65'500 ms is 65 whole seconds, shown as 01:05, and
    // 59'999 ms stays at 00:59. Minutes don't roll over into hours, so 6'000'000 ms, or 6000
    // seconds, reads 100:00. A negative elapsed time is shown as zero.
    const struct
    {
        bool isPaused;
        qint64 elapsedMs;
        const char *text;
    } cases[] = {
        {false, 0, "Return to live recording, 00:00"},
        {true, 65'500, "Return to paused recording, 01:05"},
        {false, 59'999, "Return to live recording, 00:59"},
        {false, 3'599'999, "Return to live recording, 59:59"},
        {false, 6'000'000, "Return to live recording, 100:00"},
        {true, -5'000, "Return to paused recording, 00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(returnToRecordingLabel(c.isPaused, c.elapsedMs)), c.text) << c.elapsedMs;
}

TEST(StatusTexts, NoteReviewCountIsSingularOnlyForOne)
{
    // Zero takes the plural, and 1000 is written without a group separator.
    const struct
    {
        qint64 count;
        const char *text;
    } cases[] = {
        {0, "0 notes need review"},
        {1, "1 note needs review"},
        {2, "2 notes need review"},
        {1000, "1000 notes need review"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(noteReviewCountText(c.count)), c.text);

    // The overload taking the notes state counts its conflicts. A default-constructed snapshot is
    // enough to raise the count from 0 to 1.
    WorkbenchNotesState notes;
    EXPECT_EQ(str(noteReviewCountText(notes)), "0 notes need review");
    notes.noteConflicts.set(std::vector<NoteConflictSnapshot>(1));
    EXPECT_EQ(str(noteReviewCountText(notes)), "1 note needs review");
}

TEST(StatusTexts, LanguagePairShowsTheSourceCodeAndTheTargetsOwnName)
{
    // Cantonese and Mandarin must stay distinct on both sides: YUE and ZH as sources, 粤语 and 普通话
    // as targets.
    const struct
    {
        LanguageCode source;
        LanguageCode target;
        const char *text;
    } cases[] = {
        {LanguageCode::cantonese, LanguageCode::english, "YUE → English"},
        {LanguageCode::mandarin, LanguageCode::english, "ZH → English"},
        {LanguageCode::english, LanguageCode::mandarin, "EN → 普通话"},
        {LanguageCode::english, LanguageCode::cantonese, "EN → 粤语"},
        {LanguageCode::japanese, LanguageCode::korean, "JA → 한국어"},
        {LanguageCode::portuguese, LanguageCode::arabic, "PT → العربية"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(languagePairLabel(c.source, c.target)), c.text);

    // The toolbar's pair is the source and the output shown, not the first target.
    WorkbenchCaptureState capture;
    capture.sourceLanguage.set(LanguageCode::german);
    capture.targetLanguages.set({LanguageCode::french, LanguageCode::spanish});
    capture.selectedOutput.set(LanguageCode::spanish);
    EXPECT_EQ(str(languagePairLabel(capture)), "DE → Español");
}

// --- banners ---------------------------------------------------------------------

const QUrl microphonePane(s("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"));
// Differs from the microphone address only in its query, so the comparisons below tell the panes
// apart by that part alone.
const QUrl screenPane(s("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"));

TEST(BannerTexts, PermissionMessagesLeadToTheirPrivacyPane)
{
    // Matching ignores case. A message has to speak of permission, denial or authorization before
    // it gets a pane; mentioning the screen then selects the screen pane, and otherwise the
    // microphone pane is chosen.
    const struct
    {
        const char *message;
        std::optional<QUrl> pane;
    } cases[] = {
        {"Microphone permission denied", microphonePane},
        {"Access was denied.", microphonePane},
        {"Screen capture is not authorized.", screenPane},
        {"MISSING PERMISSION", microphonePane},
        {"Screen Recording PERMISSION is off", screenPane},
        {"System audio needs Screen Recording permission. Open System Settings > Privacy & Security > Screen & "
         "System Audio Recording, allow Voxtide, then choose Refresh sources.",
         screenPane},
        {"The screen went dark.", std::nullopt}, // "screen" alone is no permission
        {"Recording is not authorised here.", std::nullopt}, // a plain substring test
        {"The network connection was lost.", std::nullopt},
        {"", std::nullopt},
    };
    // A row with nullopt demands that no address be set at all; an empty QUrl would not compare
    // equal to it.
    for (const auto &c : cases) {
        EXPECT_EQ(privacySettingsURL(s(c.message)), c.pane) << c.message;
        const WorkbenchBannerContent error = WorkbenchBannerContent::error(s(c.message));
        EXPECT_EQ(error.settingsURL, c.pane) << c.message;
        EXPECT_EQ(str(error.settingsButtonTitle()), c.pane ? "Open Settings" : "") << c.message;
        // A notice never offers the settings.
        const WorkbenchBannerContent notice = WorkbenchBannerContent::notice(s(c.message));
        EXPECT_FALSE(notice.settingsURL) << c.message;
        EXPECT_TRUE(notice.settingsButtonTitle().isEmpty()) << c.message;
    }
}

TEST(BannerTexts, ErrorAndNoticeBannersSayWhatTheyAre)
{
    // The quotes and tags would expose escaping or stripping on the way to the message, tooltip or
    // label.
    const QString message = s("Could not move \"Week 3\": <b>container_trashed</b>");
    const struct
    {
        WorkbenchBannerContent content;
        // Empty rather than null where no label is expected, because comparing a std::string with
        // a null pointer is undefined.
        const char *accessibilityLabel;
        const char *dismissToolTip;
        const char *dismissAccessibilityLabel;
    } cases[] = {
        {WorkbenchBannerContent::error(message), "Error: Could not move \"Week 3\": <b>container_trashed</b>",
         "Dismiss", "Dismiss error"},
        {WorkbenchBannerContent::notice(message), "", "Dismiss", "Dismiss"},
    };
    for (const auto &c : cases) {
        // The message and its tooltip are the text unchanged, markup included.
        EXPECT_EQ(c.content.message, message);
        EXPECT_EQ(c.content.toolTip(), message);
        EXPECT_EQ(str(c.content.accessibilityLabel()), c.accessibilityLabel);
        EXPECT_EQ(str(c.content.dismissToolTip()), c.dismissToolTip);
        EXPECT_EQ(str(c.content.dismissAccessibilityLabel()), c.dismissAccessibilityLabel);
    }
}

TEST(BannerTexts, BannersFollowTheModelAndCloseOneAtATime)
{
    AccountWorkspace account(SessionAPIClient{}, s("anonymous"));
    // Held by reference, so the checks after the report and the dismissal read the account's
    // current state.
    const WorkbenchBannerState &banner = account.banner();
    WorkbenchLibraryState library;
    EXPECT_FALSE(errorBanner(banner));
    EXPECT_FALSE(noticeBanner(library));

    account.bannerSink().report(s("Microphone permission denied"));
    library.postLibraryNotice(s("Moved to Recently Deleted."));
    // An ASSERT, since the lines after it dereference the optional.
    ASSERT_TRUE(errorBanner(banner));
    EXPECT_EQ(*errorBanner(banner), WorkbenchBannerContent::error(s("Microphone permission denied")));
    EXPECT_EQ(errorBanner(banner)->settingsURL, microphonePane);
    ASSERT_TRUE(noticeBanner(library));
    EXPECT_EQ(*noticeBanner(library), WorkbenchBannerContent::notice(s("Moved to Recently Deleted.")));
    // Taken after the one post, as the baseline for the check at the end.
    const qint64 noticesPosted = library.libraryNoticeSerial.get();

    // Dismissing the error clears the account's banner state and leaves the library's notice
    // standing.
    account.dismissBanner();
    EXPECT_FALSE(errorBanner(banner));
    EXPECT_FALSE(banner.bannerError.get());
    EXPECT_TRUE(noticeBanner(library));

    library.libraryNotice.set(std::nullopt);
    EXPECT_FALSE(noticeBanner(library));
    // Closing a notice posts none.
    EXPECT_EQ(library.libraryNoticeSerial.get(), noticesPosted);
}

} // namespace
