// The glossary catalogue's one load, against the stand-in back end: it starts by itself
// once the model is built, fetches once however often it is asked, and a failure leaves
// no catalogue and says nothing.

#include "workbench/WorkbenchModelTestSupport.h"

#include "audio/CaptureTestSupport.h"
#include "foundation/AfterFirstPaint.h"
#include "support/RunCoro.h"
#include "standin/SessionState.h"
#include "support/StandInBackend.h"

#include <QJsonDocument>

using namespace std::chrono_literals;

namespace {

using namespace WorkbenchTest;

class GlossaryLoadTest : public ModelTest
{
protected:
    WorkbenchModel &build()
    {
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, std::nullopt, HTTPSession(),
                                                 *noteStore, anonymousOwnerID, playback.get(), *defaults, platform);
        return *model;
    }

    [[nodiscard]] int catalogueRequests() const
    {
        int count = 0;
        for (const RecordedRequest &request : backend.requests())
            count += request.method == "GET" && request.path() == "/api/v1/glossaries";
        return count;
    }

    // The stand-in's own catalogue, answered after `delay`.
    static StandInAnswer catalogueAfter(std::chrono::milliseconds delay)
    {
        StandInAnswer answer = StandInAnswer::json(200, QJsonDocument(SessionState::defaultGlossaries()).toJson());
        answer.delay = delay;
        return answer;
    }

    [[nodiscard]] bool loadEnded() const { return !model->insights().isLoadingGlossaryMetadata(); }

    StandInBackend backend;
};

TEST_F(GlossaryLoadTest, TheModelLoadsTheCatalogueOnceBuilt)
{
    WorkbenchModel &model = build();
    // Nothing is fetched while the model is being built.
    EXPECT_EQ(catalogueRequests(), 0);
    EXPECT_FALSE(model.insights().state().glossaryMetadata.get());

    ASSERT_TRUE(waitUntil([&] { return model.insights().state().glossaryMetadata.get().has_value(); }));
    const RemoteGlossaryMetadata &metadata = *model.insights().state().glossaryMetadata.get();
    EXPECT_EQ(metadata.snapshotVersion, s("standin-2025-01"));
    EXPECT_EQ(metadata.counts.biologyChemistry, 760);
    EXPECT_EQ(metadata.counts.computerScience, 510);
    EXPECT_FALSE(model.insights().isLoadingGlossaryMetadata());

    // Loaded, it is never fetched again.
    runCoro(model.insights().loadGlossaryMetadataIfNeeded(), 5s);
    spinFor(50ms); // bounded: proves that no second request reaches the back end
    EXPECT_EQ(catalogueRequests(), 1);
}

// Only the languages popover shows the catalogue: a start that waits for its window's first
// paint asks for it after that.
TEST_F(GlossaryLoadTest, AStartWaitingForItsFirstPaintAsksForTheCatalogueAfterIt)
{
    AfterFirstPaint::hold(std::chrono::hours(1));
    WorkbenchModel &model = build();
    spinFor(100ms); // bounded: proves that no request leaves before the first paint
    EXPECT_EQ(catalogueRequests(), 0);
    EXPECT_FALSE(model.insights().isLoadingGlossaryMetadata());

    AfterFirstPaint::open();
    EXPECT_TRUE(waitUntil([&] { return model.insights().state().glossaryMetadata.get().has_value(); }));
    EXPECT_EQ(catalogueRequests(), 1);
}

TEST_F(GlossaryLoadTest, ACallWhileTheLoadWaitsReturnsAtOnce)
{
    backend.queueAnswer("GET", "/api/v1/glossaries", catalogueAfter(1500ms));
    WorkbenchModel &model = build();
    ASSERT_TRUE(waitUntil([&] { return catalogueRequests() == 1; }));
    ASSERT_TRUE(model.insights().isLoadingGlossaryMetadata());

    QCoro::Task<void> second = model.insights().loadGlossaryMetadataIfNeeded();
    EXPECT_TRUE(second.isReady());

    ASSERT_TRUE(waitUntil([&] { return loadEnded(); }, 20s));
    spinFor(50ms); // bounded: proves that no second request reaches the back end
    EXPECT_TRUE(model.insights().state().glossaryMetadata.get());
    EXPECT_EQ(catalogueRequests(), 1);
}

TEST_F(GlossaryLoadTest, AFailedLoadLeavesNoCatalogueAndSaysNothing)
{
    const struct
    {
        const char *name;
        StandInAnswer answer;
    } failures[] = {
        {"server error", StandInAnswer::json(500, R"({"error":"internal"})")},
        {"not a catalogue", StandInAnswer::json(200, R"({"catalog":"none"})")},
        {"not JSON", StandInAnswer::json(200, "<html>maintenance</html>")},
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.name);
        backend.clearRequests();
        backend.queueAnswer("GET", "/api/v1/glossaries", failure.answer);
        WorkbenchModel &model = build();
        ASSERT_TRUE(waitUntil([&] { return catalogueRequests() == 1 && loadEnded(); }));
        spinFor(50ms); // bounded: proves that no banner and no second request come

        EXPECT_FALSE(model.insights().state().glossaryMetadata.get());
        EXPECT_FALSE(model.account().banner().bannerError.get());
        // Nothing tries again in this run.
        EXPECT_EQ(catalogueRequests(), 1);
    }
}

TEST_F(GlossaryLoadTest, AModelGoneDuringTheLoadIsLeftAlone)
{
    backend.queueAnswer("GET", "/api/v1/glossaries", catalogueAfter(300ms));
    build();
    ASSERT_TRUE(waitUntil([&] { return catalogueRequests() == 1; }));
    model.reset();
    // The answer arrives for a model that is gone; the load ends without touching it, and
    // the next model loads its own. Bounded, twice the answer's delay: nothing of the gone
    // model may touch it when it arrives.
    spinFor(600ms);
    WorkbenchModel &next = build();
    EXPECT_TRUE(waitUntil([&] { return next.insights().state().glossaryMetadata.get().has_value(); }));
}

} // namespace
