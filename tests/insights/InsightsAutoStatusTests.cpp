#include "model/InsightsAutoStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(InsightsAutoStatus, ReadsOnlyAKnownAutoStatusString)
{
    const std::pair<const char *, std::optional<InsightsAutoStatus>> cases[] = {
        {R"({"autoStatus":"pending"})", InsightsAutoStatus::pending},
        {R"({"autoStatus":"no_captions","error":"not_found"})", InsightsAutoStatus::noCaptions},
        {R"({"autoStatus":"too_short"})", InsightsAutoStatus::tooShort},
        {R"({"autoStatus":"no_ai"})", InsightsAutoStatus::noAI},
        {R"({"autoStatus":"failed"})", InsightsAutoStatus::failed},
        {R"({"autoStatus":"noCaptions"})", std::nullopt},
        {R"({"autoStatus":"PENDING"})", std::nullopt},
        {R"({"autoStatus":1})", std::nullopt},
        {R"({"autoStatus":null})", std::nullopt},
        {R"({"status":"pending"})", std::nullopt},
        {R"({})", std::nullopt},
        {R"(["pending"])", std::nullopt},
        {R"("pending")", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[body, expected] : cases)
        EXPECT_EQ(insightsAutoStatusFromResponse(QByteArray(body)), expected) << body;
}

} // namespace
