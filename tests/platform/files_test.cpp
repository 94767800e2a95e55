#include "platform/files.h"

#include <algorithm>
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

using testing::native_path;
using testing::ScopedEnv;
using testing::ScratchFolder;

std::string native_content(const std::string& name) {
    std::ifstream in(native_path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_native(const std::string& name, const std::string& content) {
    std::ofstream(native_path(name), std::ios::binary | std::ios::trunc) << content;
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

        ASSERT_TRUE(std::filesystem::exists(native_path(native))) << "the system's name is the same";
        EXPECT_EQ(std::filesystem::file_size(native_path(native)), c.data.size());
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
    EXPECT_FALSE(write_file(text_from_utf8(folder.utf8()), Bytes("data")));
    EXPECT_FALSE(std::filesystem::exists(native_path(folder.file("missing"))));
    EXPECT_EQ(native_content(regular), "not a folder");

    // Reading
    EXPECT_TRUE(read_file(Text()).empty());
    EXPECT_TRUE(read_file(text_from_utf8(folder.file("missing.jpg"))).empty());
    EXPECT_TRUE(read_file(text_from_utf8(empty_file)).empty());
    EXPECT_TRUE(read_file(text_from_utf8(folder.utf8())).empty());
    EXPECT_TRUE(read_file(text_from_utf8(regular + "/inside.jpg")).empty());
}

TEST(RunDirectory, IsTheExecutablesFolderWithoutTrailingSeparator) {
    const Text folder = run_directory();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.bytes().back(), '/');
    EXPECT_EQ(text_to_utf8(folder), QCoreApplication::applicationDirPath().toStdString());
    EXPECT_TRUE(std::filesystem::is_directory(native_path(text_to_utf8(folder))));
}

#ifdef _WIN32
TEST(UserCacheDirectory, IsKelvaneInTheLocalApplicationDataFolder) {
    const char* local = std::getenv("LOCALAPPDATA");
    ASSERT_NE(local, nullptr);
    std::string want = std::string(local) + "\\Kelvane";
    std::replace(want.begin(), want.end(), '\\', '/');
    EXPECT_EQ(text_to_utf8(user_cache_directory()), want);
}
#else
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
#endif

TEST(MakeDirectories, CreatesMissingParentsAndFailsUnderAFile) {
    ScratchFolder scratch;
    EXPECT_TRUE(make_directories(text_from_utf8(scratch.file("a/b/缓存"))));
    EXPECT_TRUE(std::filesystem::is_directory(native_path(scratch.file("a/b/缓存"))));
    EXPECT_TRUE(make_directories(text_from_utf8(scratch.file("a/b/缓存"))));  // already there
    put_native(scratch.file("plain"), "x");
    EXPECT_FALSE(make_directories(text_from_utf8(scratch.file("plain/sub"))));
    EXPECT_FALSE(make_directories(Text()));
}

TEST(ReadFileWithin, ReadsRegularFilesUpToTheLimit) {
    ScratchFolder folder;
    std::filesystem::create_directories(native_path(folder.file("详情页 (2)")));
    put_native(folder.file("详情页 (2)/a#1 %20&'.html"), "0123456789");
    put_native(folder.file("empty.html"), "");

    using Status = FileContent::Status;
    struct Case {
        const char* name;
        std::int64_t limit;
        Status status;
        const char* bytes;
    };
    const Case cases[] = {
        {"详情页 (2)/a#1 %20&'.html", 10, Status::read, "0123456789"},
        {"详情页 (2)/a#1 %20&'.html", 100, Status::read, "0123456789"},
        {"详情页 (2)/a#1 %20&'.html", 9, Status::too_large, ""},
        {"empty.html", 0, Status::read, ""},
        {"missing.html", 10, Status::unreadable, ""},
        {"详情页 (2)", 10, Status::unreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
        const FileContent content = read_file_within(text_from_utf8(folder.file(c.name)), c.limit);
        EXPECT_EQ(content.status, c.status);
        EXPECT_TRUE(content.bytes == Bytes(c.bytes));
    }
    EXPECT_EQ(read_file_within(Text(), 10).status, Status::unreadable);
}

TEST(FileKinds, FilesFoldersAndTheirSizesUnderUsersFolderNames) {
    ScratchFolder folder;
    const std::string inner = folder.file("新建文件夹 (2)/详情页 切片/images");
    std::filesystem::create_directories(native_path(inner));
    put_native(inner + "/详情_01 #1.jpg", std::string(1234, 'x'));

    EXPECT_TRUE(is_file(text_from_utf8(inner + "/详情_01 #1.jpg")));
    EXPECT_EQ(file_size(text_from_utf8(inner + "/详情_01 #1.jpg")), 1234);
    EXPECT_FALSE(is_folder(text_from_utf8(inner + "/详情_01 #1.jpg")));
    EXPECT_TRUE(is_folder(text_from_utf8(inner)));
    EXPECT_FALSE(is_file(text_from_utf8(inner)));
    EXPECT_EQ(file_size(text_from_utf8(inner)), 0);
    EXPECT_FALSE(is_file(text_from_utf8(inner + "/详情_02.jpg")));
    EXPECT_FALSE(is_folder(text_from_utf8(inner + "/详情_02.jpg")));
    EXPECT_FALSE(is_file(Text()));
    EXPECT_FALSE(is_folder(Text()));
}

TEST(PathBeside, ResolvesFromTheFilesFolder) {
    struct Case {
        const char* file;
        const char* relative;
        const char* want;
    };
    const Case cases[] = {
        {"/d/新建文件夹 (2)/详情页 切片/index.html", "images/详情_01.jpg", "/d/新建文件夹 (2)/详情页 切片/images/详情_01.jpg"},
        {"/d/页/index.html", "./images/../top #1.gif", "/d/页/top #1.gif"},
        {"/d/页/index.html", "../a&b's.jpg", "/d/a&b's.jpg"},
        {"/d/页/index.html", "/abs/x.jpg", "/abs/x.jpg"},
        {"index.html", "images/a.jpg", "images/a.jpg"},
#ifdef _WIN32
        {"C:\\新建文件夹 (2)\\index.html", "images\\切片_01.jpg", "C:/新建文件夹 (2)/images/切片_01.jpg"},
        {"C:/页/index.html", "D:/x.jpg", "D:/x.jpg"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(text_to_utf8(path_beside(text_from_utf8(c.file), text_from_utf8(c.relative))), c.want);
    }
}

}  // namespace
}  // namespace kelvane
