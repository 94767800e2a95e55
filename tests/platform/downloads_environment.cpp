// libcurl's process-wide set-up for the whole test program, made before any
// test starts a thread, as main makes it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/concurrent_downloads.h"

namespace {

class DownloadsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { downloads_ = std::make_unique<kelvane::DownloadsSetUp>(); }
    void TearDown() override { downloads_.reset(); }

private:
    std::unique_ptr<kelvane::DownloadsSetUp> downloads_;
};

[[maybe_unused]] ::testing::Environment* const downloads = ::testing::AddGlobalTestEnvironment(new DownloadsEnvironment);

}  // namespace
