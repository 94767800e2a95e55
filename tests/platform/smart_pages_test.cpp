// Smart mode over detail pages as they are made and uploaded, with real
// files and real downloads: each slice takes its own upload whatever the
// order of the links and however the picture space changed the uploads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/replace_command.h"
#include "platform/served_page.h"
#include "platform/system_picture_probe.h"
#include "support/detail_pages.h"
#include "text/encoding.h"

namespace kelvane::testing {
namespace {

class SmartPagesTest : public ::testing::TestWithParam<DetailPageCase> {};

TEST_P(SmartPagesTest, EachSliceTakesItsOwnUpload) {
    if (!titles_drawn()) GTEST_SKIP() << "no font here draws the titles of the template slices";
    const ServedPage page(GetParam().make());
    ASSERT_TRUE(page.ready());
    SystemPictureProbe probe(fast_options());

    const ReplaceResult result = run_replace(page.request(), probe);

    EXPECT_THAT(page.wrong(result), ::testing::IsEmpty());
    EXPECT_EQ(text_to_utf8(result.message), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Pages, SmartPagesTest, ::testing::ValuesIn(detail_page_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane::testing
