// What the confirmations of a library row's deletion say: the recording's dialog by whether
// the server keeps deleted recordings and whether the recording is in the cloud (its buttons
// in order with their roles, and its message), and the note's.
#include "shell/LibraryItemConfirmations.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

namespace {

using Button = LibraryConfirmationTexts::Button;
using Role = Button::Role;

TEST(LibraryItemConfirmationTexts, ARecordingsDeletionOffersTheCloudOnlyForACloudRecording)
{
    // The rows cover all four combinations of the two flags. A cloud button appears only when the
    // recording is in the cloud, and trash support then decides between moving and deleting
    // everywhere. For a recording outside the cloud, the buttons are the same either way and only
    // the message differs.
    struct Case
    {
        bool trash;
        bool cloud;
        std::vector<Button> buttons;
        const char *message;
    };
    // These two buttons end every row in this order, so a cloud choice, where there is one, comes
    // first.
    const Button device{s("Delete from this device"), Role::destructive};
    const Button cancel{s("Cancel"), Role::cancel};
    const Case cases[] = {
        {true, true, {{s("Move to Recently Deleted"), Role::destructive}, device, cancel},
         "Move to Recently Deleted. You can restore it for 30 days. Delete from this device keeps the cloud copy."},
        {true, false, {device, cancel},
         "Not in your cloud library yet, so it can't go to Recently Deleted. Delete from this device removes it "
         "from this device, including audio that hasn't uploaded yet."},
        {false, true, {{s("Delete everywhere"), Role::destructive}, device, cancel},
         "Delete from this device keeps the cloud copy. Delete everywhere permanently removes cloud audio, "
         "subtitles, and exports; linked notes keep their timestamp and caption context but cannot jump to the "
         "removed recording."},
        {false, false, {device, cancel},
         "Delete from this device removes it from this device, including audio that hasn't uploaded yet. A copy "
         "already in your cloud library stays there."},
    };
    for (const Case &c : cases) {
        // The rows have no name of their own, so the two flags identify the one that failed.
        SCOPED_TRACE(testing::Message() << "trash " << c.trash << ", cloud " << c.cloud);
        const LibraryConfirmationTexts texts = recordingDeletionTexts(c.trash, c.cloud);
        EXPECT_EQ(texts.title, s("Delete this recording?"));
        EXPECT_EQ(texts.message, QString::fromUtf8(c.message));
        // Compares the whole list, so a changed order, a changed role or an extra button fails as
        // surely as a changed label.
        EXPECT_EQ(texts.buttons, c.buttons);
    }
}

// There are no flags here: one text has to cover both a note kept only on this device and a synced
// one, hence its conditional wording.
TEST(LibraryItemConfirmationTexts, ANotesDeletionSaysTheLinkedRecordingIsKept)
{
    const LibraryConfirmationTexts texts = noteDeletionTexts();
    EXPECT_EQ(texts.title, s("Delete this note?"));
    EXPECT_EQ(texts.message, s("This deletes the note from this device. If it is synced, deletion will also sync to "
                               "your other devices. Its linked recording is kept."));
    // The destructive choice comes first and Cancel last, as in the recording's dialog.
    EXPECT_EQ(texts.buttons,
              (std::vector<Button>{{s("Delete note"), Role::destructive}, {s("Cancel"), Role::cancel}}));
}

} // namespace
