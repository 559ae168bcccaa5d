/*
 * Fixes the content of a new note draft and the values of several timing and language defaults by
 * reading them directly.
 */
#include "model/Defaults.h"

#include <gtest/gtest.h>

namespace {

TEST(Defaults, NoteDraftIsAFreshEmptyDocumentEachTime)
{
    const RichTextDocument first = Defaults::WorkbenchModel::noteDraft();
    const RichTextDocument second = Defaults::WorkbenchModel::noteDraft();
    EXPECT_EQ(first.schema, QStringLiteral("voxtide.note"));
    EXPECT_EQ(first.version, 1);
    ASSERT_EQ(first.blocks.size(), 1u);
    EXPECT_EQ(first.blocks.front().type, RichBlock::BlockType::paragraph);
    EXPECT_TRUE(first.plainText().isEmpty());
    ASSERT_EQ(second.blocks.size(), 1u);
    // Two drafts must not share a block id, so the document has to be built on each call, not kept
    // as one constant.
    EXPECT_NE(first.blocks.front().id, second.blocks.front().id);
}

TEST(Defaults, DurationsKeepTheirUnits)
{
    using namespace std::chrono_literals;
    // Chrono converts units before comparing, so a value of the wrong magnitude fails here.
    EXPECT_EQ(Defaults::WorkbenchModel::recordingInsightPollNanoseconds, 2s);
    EXPECT_EQ(Defaults::WorkbenchModel::recordingTitlePollNanoseconds, 10s);
    EXPECT_EQ(Defaults::RealtimeSessionController::closeTimeoutNanoseconds, 45s);
    EXPECT_EQ(Defaults::WorkbenchModel::reconnectGiveUpInterval, 2h);
    EXPECT_EQ(Defaults::WorkbenchModel::targetLanguages(), QList<LanguageCode>{LanguageCode::mandarin});
}

} // namespace
