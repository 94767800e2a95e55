#include "platform/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <cstdlib>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/scoped_env.h"
#include "platform/scratch_folder.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;

std::string native_content(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_native(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << content;
}

struct WriteCase {
    const char* label;
    std::string file_name;                // UTF-8, inside the scratch folder
    std::optional<std::string> existing;  // the file's content before the write
    std::string data;
};

std::string big_pattern() {
    std::string data(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 251);
    return data;
}

TEST(WriteAndReadFile, RoundTripsExactlyTheWrittenBytes) {
    const WriteCase cases[] = {
        {"new file", "a.html", std::nullopt, "<img src=\"images/page_01.jpg\">"},
        {"longer file is truncated first", "b.html", std::string("0123456789abcdef"), "xy"},
        {"zero bytes create an empty file", "c.html", std::nullopt, ""},
        {"zero bytes empty an existing file", "d.html", std::string("old content"), ""},
        {"zero bytes inside the data", "e.bin", std::nullopt, std::string("a\0b\0\xFF\0", 6)},
        {"Chinese file name and GB18030 content", "预览页面.html", std::nullopt,
         text_from_utf8("切片代码").bytes()},
        {"data larger than one read", "f.bin", std::string("x"), big_pattern()},
    };
    ScratchFolder folder;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string native = folder.file(c.file_name);
        if (c.existing) put_native(native, *c.existing);
        const Text path = text_from_utf8(native);

        EXPECT_TRUE(write_file(path, Bytes(c.data)));

        ASSERT_TRUE(std::filesystem::exists(native)) << "native name is the UTF-8 form";
        EXPECT_EQ(std::filesystem::file_size(native), c.data.size());
        EXPECT_TRUE(native_content(native) == c.data);
        EXPECT_TRUE(read_file(path) == Bytes(c.data));
    }
}

TEST(WriteAndReadFile, FailuresGiveFalseOrEmptyBytes) {
    ScratchFolder folder;
    const std::string regular = folder.file("plain.txt");
    put_native(regular, "not a folder");
    const std::string empty_file = folder.file("empty.txt");
    put_native(empty_file, "");

    // Writing
    EXPECT_FALSE(write_file(Text(), Bytes("data")));
    EXPECT_FALSE(write_file(text_from_utf8(folder.file("missing/yl.html")), Bytes("data")));
    EXPECT_FALSE(write_file(text_from_utf8(regular + "/yl.html"), Bytes("data")));
    EXPECT_FALSE(write_file(text_from_utf8(folder.path().string()), Bytes("data")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
    EXPECT_EQ(native_content(regular), "not a folder");

    // Reading
    EXPECT_TRUE(read_file(Text()).empty());
    EXPECT_TRUE(read_file(text_from_utf8(folder.file("missing.jpg"))).empty());
    EXPECT_TRUE(read_file(text_from_utf8(empty_file)).empty());
    EXPECT_TRUE(read_file(text_from_utf8(folder.path().string())).empty());
    EXPECT_TRUE(read_file(text_from_utf8(regular + "/inside.jpg")).empty());
}

TEST(RunDirectory, IsTheExecutablesFolderWithoutTrailingSeparator) {
    const Text folder = run_directory();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.bytes().back(), '/');
    EXPECT_EQ(text_to_utf8(folder), QCoreApplication::applicationDirPath().toStdString());
    EXPECT_TRUE(std::filesystem::is_directory(text_to_utf8(folder)));
}

TEST(UserCacheDirectory, FollowsTheXdgRulesAndNeedsAnAbsoluteBase) {
    struct Case {
        const char* cache_home;
        const char* home;
        const char* want;
    };
    const Case cases[] = {
        {"/var/cache/u", "/home/u", "/var/cache/u/kelvane"},
        {"relative/cache", "/home/u", "/home/u/.cache/kelvane"},
        {nullptr, "/home/用户", "/home/用户/.cache/kelvane"},
        {"", "/home/u", "/home/u/.cache/kelvane"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        ScopedEnv cache_home("XDG_CACHE_HOME", c.cache_home);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(user_cache_directory(), text_from_utf8(c.want));
    }
}

TEST(MakeDirectories, CreatesMissingParentsAndFailsUnderAFile) {
    ScratchFolder scratch;
    EXPECT_TRUE(make_directories(text_from_utf8(scratch.file("a/b/缓存"))));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.file("a/b/缓存")));
    EXPECT_TRUE(make_directories(text_from_utf8(scratch.file("a/b/缓存"))));  // already there
    { std::ofstream(scratch.file("plain")) << "x"; }
    EXPECT_FALSE(make_directories(text_from_utf8(scratch.file("plain/sub"))));
    EXPECT_FALSE(make_directories(Text()));
}

}  // namespace
}  // namespace kelvane
