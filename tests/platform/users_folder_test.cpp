#include "platform/users_folder.h"

#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/scoped_env.h"
#include "platform/scratch_folder.h"
#include "text/encoding.h"

namespace kelvane::testing {
namespace {

// An installed program's folder (/usr/bin) is not the user's; a folder in the
// user's home is, and so is one the user owns elsewhere, unless the user is root.
TEST(UsersOwnFolder, HomeAndOwnedFoldersOnly) {
    ScratchFolder home;
    ScratchFolder elsewhere;
    std::filesystem::create_directories(home.path() / "tools/kelvane");
    const ScopedEnv fake_home("HOME", home.path().c_str());
    EXPECT_TRUE(is_users_own_folder(text_from_utf8(home.file("tools/kelvane"))));
    EXPECT_EQ(is_users_own_folder(text_from_utf8(elsewhere.path().string())), ::geteuid() != 0);
    EXPECT_FALSE(is_users_own_folder(Text("/usr/bin")));
    EXPECT_FALSE(is_users_own_folder(Text("/")));
    EXPECT_FALSE(is_users_own_folder(Text()));
}

}  // namespace
}  // namespace kelvane::testing
