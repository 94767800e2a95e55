// Detail pages through the run object, as the window runs them: real files,
// real downloads from 127.0.0.1, the run on its own thread. Each slice takes
// its own upload and the run ends with the message pane 1 shows.

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/served_page.h"
#include "platform/system_picture_probe.h"
#include "support/detail_pages.h"
#include "text/encoding.h"
#include "ui/replace_run.h"

namespace kelvane::testing {
namespace {

class SmartPagesRunTest : public ::testing::TestWithParam<DetailPageCase> {};

TEST_P(SmartPagesRunTest, EachSliceTakesItsOwnUploadAndTheMessageSaysSo) {
    const ServedPage page(GetParam().make());
    ASSERT_TRUE(page.ready());
    SystemPictureProbe probe(fast_options());
    ReplaceRun run(probe);
    std::optional<ReplaceResult> result;
    QObject::connect(&run, &ReplaceRun::finished, [&](const ReplaceResult& r) { result = r; });

    ASSERT_TRUE(run.start(page.request()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60'000));

    ASSERT_EQ(result->outcome, ReplaceResult::Outcome::replaced);
    EXPECT_THAT(page.wrong(*result), ::testing::IsEmpty());
    EXPECT_EQ(text_to_utf8(result->message), GetParam().message);
    EXPECT_EQ(result->clipboard, std::optional<Text>(result->code));
}

INSTANTIATE_TEST_SUITE_P(Pages, SmartPagesRunTest, ::testing::ValuesIn(detail_page_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane::testing
