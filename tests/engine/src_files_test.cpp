// Which local file a src names, seen from a page: beside the slice picked or
// dropped, then relative to the page's folder, then by number beside the
// slice; the one answer the preview, the check page and smart mode share.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/local_names.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

// The files of a design folder and its old version, as they lie on disk.
const std::set<std::string> kFiles = {
    "D:\\设计\\images\\详情_01.jpg",          // beside the picked slice
    "D:\\设计\\images\\spacer.gif",
    "D:\\设计\\images\\详情_05.jpg",          // the numbered guess of index_05.jpg
    "D:/旧版 (2)/images/index_05.jpg",        // the page's folder holds it by its own name
    "D:/旧版 (2)/images/bg.png",
    "D:/旧版 (2)/images/乗.gif",              // 乗 ends in the byte of "\"
    "D:/旧版 (2)/sub/a b.jpg",
    "/abs/top.jpg",
};

std::int64_t size_of(const Text& path) { return kFiles.contains(text_to_utf8(path)) ? 100 : 0; }

TEST(SrcFiles, BesideThePickedSliceThenInThePageFolderThenByNumber) {
    const PageView both{.picked_picture = text_from_utf8("D:\\设计\\images\\详情_01.jpg"),
                        .page_folder = text_from_utf8("D:/旧版 (2)")};
    const PageView folder_only{.picked_picture = Text(), .page_folder = text_from_utf8("D:/旧版 (2)/")};
    const PageView slice_only{.picked_picture = both.picked_picture, .page_folder = Text()};
    struct Case {
        const char* what;
        PageView view;
        const char* src;
        const char* file;  // empty: none found
        bool by_number;
    };
    const Case cases[] = {
        {"own file beside the slice", both, "images/spacer.gif", "D:\\设计\\images\\spacer.gif", false},
        {"page folder before the numbered guess", both, "images/index_05.jpg", "D:/旧版 (2)/images/index_05.jpg",
         false},
        {"numbered guess with no page folder", slice_only, "images/index_05.jpg", "D:\\设计\\images\\详情_05.jpg",
         true},
        {"page folder alone", folder_only, "./images/bg.png?v=2#top", "D:/旧版 (2)/images/bg.png", false},
        {"backslashes read as separators", folder_only, "images\\bg.png", "D:/旧版 (2)/images/bg.png", false},
        {"a double-byte character ending in the byte of a backslash", folder_only, "images\\乗.gif",
         "D:/旧版 (2)/images/乗.gif", false},
        {"percent-decoded", both, "sub/a%20b.jpg", "D:/旧版 (2)/sub/a b.jpg", false},
        {"an absolute path as it stands", folder_only, "/abs/top.jpg", "/abs/top.jpg", false},
        {"found nowhere", both, "images/详情_09.jpg", "", false},
        {"a link names no file", both, "http://img.example.com/详情_01.jpg", "", false},
        {"a fragment names no file", both, "#top", "", false},
        {"nowhere to look", PageView{}, "images/详情_01.jpg", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::vector<LocalFile>> files =
            find_src_files({text_from_utf8(c.src)}, c.view, size_of);
        ASSERT_TRUE(files);
        ASSERT_EQ(files->size(), 1u);
        const LocalFile& file = files->front();
        EXPECT_EQ(file.size > 0 ? text_to_utf8(file.path) : "", c.file);
        EXPECT_EQ(file.by_number, c.by_number);
    }
}

// Two srcs never share a numbered guess: it is nobody's when both would take it.
TEST(SrcFiles, ManyAtOnceKeepTheirOrderAndShareNoGuess) {
    const PageView view{.picked_picture = text_from_utf8("D:\\设计\\images\\详情_01.jpg"), .page_folder = Text()};
    const std::optional<std::vector<LocalFile>> files = find_src_files(
        {text_from_utf8("images/详情_01.jpg"), text_from_utf8("http://up/a.jpg"), text_from_utf8("images/a_05.jpg"),
         text_from_utf8("images/b_05.jpg")},
        view, size_of);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 4u);
    EXPECT_EQ(text_to_utf8((*files)[0].path), "D:\\设计\\images\\详情_01.jpg");
    EXPECT_EQ((*files)[1].path, Text());
    EXPECT_EQ((*files)[2].size, 0);
    EXPECT_EQ((*files)[3].size, 0);
}

TEST(SrcFiles, NothingOnceCancelled) {
    const std::atomic<bool> cancel = true;
    const PageView view{.picked_picture = text_from_utf8("D:\\设计\\images\\详情_01.jpg"),
                        .page_folder = text_from_utf8("D:/旧版 (2)")};
    EXPECT_FALSE(find_src_files({text_from_utf8("images/index_05.jpg")}, view, size_of, RunHooks{.cancel = &cancel}));
    const PageView folder_only{.picked_picture = Text(), .page_folder = view.page_folder};
    EXPECT_FALSE(find_src_files({text_from_utf8("images/bg.png")}, folder_only, size_of, RunHooks{.cancel = &cancel}));
}

}  // namespace
}  // namespace kelvane
