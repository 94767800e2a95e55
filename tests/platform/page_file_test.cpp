// Pages and links files dropped on the window: charset detection, the size
// limit, what does not decode, and the picture a page's first local src names.

#include "platform/page_file.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/scratch_folder.h"
#include "text/encoding.h"

namespace kelvane::testing {
namespace {

const char* const kGbkChinese = "\xD6\xD0\xCE\xC4";  // 中文
const char* const kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87";

void write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(native_path(path).parent_path());
    std::ofstream(native_path(path), std::ios::binary) << bytes;
}

Text text_path(const std::string& utf8) { return text_from_utf8(utf8); }

TEST(MetaCharset, FindsTheLabelAsTheHtmlPrescanDoes) {
    const std::string far = "<p>" + std::string(4096, 'x') + "</p><meta charset=utf-8>";
    struct Case {
        std::string page;
        const char* label;
    };
    const Case cases[] = {
        {"<meta charset=\"UTF-8\">", "utf-8"},
        {"<META CHARSET='gbk'/>", "gbk"},
        {"<meta charset = \" big5 \" >", "big5"},
        {"<meta name=x charset=utf-8>", "utf-8"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "gb2312"},
        {"<meta content='text/html;charset=\"utf-8\"' http-equiv='content-type'>", "utf-8"},
        {"<meta/charset=utf-8>", "utf-8"},
        // A content without http-equiv Content-Type names no charset.
        {"<meta name=description content=\"charset=utf-8\"><meta charset=gbk>", "gbk"},
        {"<!-- <meta charset=utf-8> --><meta charset=gbk>", "gbk"},
        {"<metadata charset=utf-8>", ""},
        // A quote left open runs to the end of what is read: that tag is none.
        {"<meta charset=\"gbk><meta charset=utf-8>", ""},
        {"<meta charset='gbk>", ""},
        {"<p>no meta</p>", ""},
        {far, ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.substr(0, 80));
        EXPECT_EQ(meta_charset(c.page), c.label);
    }
}

TEST(DecodePage, BomThenMetaThenUtf8ThenGb18030) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> utf8;  // nothing: does not decode
        const char* charset = "";         // when decoded
        bool guessed = false;
    };
    const Case cases[] = {
        {"UTF-8 BOM beats a meta", "\xEF\xBB\xBF<meta charset=gbk>" + std::string(kUtf8Chinese),
         "<meta charset=gbk>中文", "UTF-8"},
        {"UTF-16LE BOM", std::string("\xFF\xFE<\0p\0>\0\x2D\x4E", 10), "<p>中", "UTF-16LE"},
        {"UTF-16BE BOM", std::string("\xFE\xFF\0<\0p\0>\x4E\x2D", 10), "<p>中", "UTF-16BE"},
        {"meta UTF-8", "<meta charset=utf-8>" + std::string(kUtf8Chinese), "<meta charset=utf-8>中文", "utf-8"},
        {"meta GB2312 reads GBK's characters",
         "<meta http-equiv=Content-Type content='text/html; charset=gb2312'>\x95\x4E",
         "<meta http-equiv=Content-Type content='text/html; charset=gb2312'>昇", "GB18030"},
        {"meta Big5", "<meta charset=big5>\xA4\xA4", "<meta charset=big5>中", "big5"},
        {"meta UTF-16 in ASCII bytes is UTF-8", "<meta charset=utf-16>" + std::string(kUtf8Chinese),
         "<meta charset=utf-16>中文", "UTF-8"},
        {"a meta binds: GBK bytes under a UTF-8 meta", "<meta charset=utf-8>" + std::string(kGbkChinese), std::nullopt},
        // Named by nothing: UTF-8 when the bytes are valid UTF-8, else GB18030, and said to be a guess.
        {"UTF-8 as editors save it", "<title>\xE9\xA6\x96\xE9\xA1\xB5</title><img src=\"images/\xE8\xAF\xA6\xE6\x83\x85_01.jpg\">",
         "<title>首页</title><img src=\"images/详情_01.jpg\">", "UTF-8", true},
        {"GBK as old slicers save it", "<td>" + std::string(kGbkChinese) + "</td>", "<td>中文</td>", "GB18030", true},
        {"unknown label: read as if none", "<meta charset=x-nonsense>" + std::string(kUtf8Chinese),
         "<meta charset=x-nonsense>中文", "UTF-8", true},
        {"unknown label, GBK bytes", "<meta charset=x-nonsense>" + std::string(kGbkChinese),
         "<meta charset=x-nonsense>中文", "GB18030", true},
        {"ASCII alone is no guess", "<img src=images/index_01.gif>", "<img src=images/index_01.gif>", "UTF-8"},
        {"empty page", "", "", "UTF-8"},
        {"invalid GB18030", "<td>\xD6</td>\x80", std::nullopt},
        {"NUL bytes: not text", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<DecodedPage> page = decode_page(c.bytes);
        ASSERT_EQ(page.has_value(), c.utf8.has_value());
        if (page) {
            EXPECT_EQ(page->text, text_from_utf8(*c.utf8));
            EXPECT_EQ(page->charset, c.charset);
            EXPECT_EQ(page->guessed, c.guessed);
        }
    }
}

TEST(DecodeLinks, BomThenUtf8ThenGb18030) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> utf8;
    };
    const Case cases[] = {
        {"ASCII", "http://a/1.jpg\r\nhttp://a/2.jpg", "http://a/1.jpg\r\nhttp://a/2.jpg"},
        {"UTF-8 without BOM", "http://a/" + std::string(kUtf8Chinese) + ".jpg", "http://a/中文.jpg"},
        {"GBK", "http://a/" + std::string(kGbkChinese) + ".jpg", "http://a/中文.jpg"},
        {"UTF-16LE BOM", std::string("\xFF\xFEh\0t\0", 6), "ht"},
        {"NUL bytes", std::string("http\0", 5), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Text> text = decode_links(c.bytes);
        ASSERT_EQ(text.has_value(), c.utf8.has_value());
        if (text) {
            EXPECT_EQ(*text, text_from_utf8(*c.utf8));
        }
    }
}

TEST(ReadPageFile, TellsTooLargeUndecodableAndUnreadableApart) {
    ScratchFolder folder;
    write(folder.file("页面.html"), "<meta charset=utf-8><td>" + std::string(kUtf8Chinese) + "</td>");
    write(folder.file("utf8.html"), "<td>" + std::string(kUtf8Chinese) + "</td>");
    write(folder.file("gbk.html"), "<td>" + std::string(kGbkChinese) + "</td>");
    write(folder.file("binary.html"), std::string("GIF89a\0\0", 8));
    write(folder.file("limit.html"), "");
    std::filesystem::resize_file(native_path(folder.file("limit.html")), kDroppedFileLimit);
    write(folder.file("over.html"), "");
    std::filesystem::resize_file(native_path(folder.file("over.html")), kDroppedFileLimit + 1);
    write(folder.file("empty.html"), "");
    std::filesystem::create_directories(native_path(folder.file("folder.html")));

    using Status = LoadedFile::Status;
    struct Case {
        const char* name;
        Status status;
        const char* utf8;
        const char* guessed_charset = "";
    };
    const Case cases[] = {
        {"页面.html", Status::loaded, "<meta charset=utf-8><td>中文</td>"},
        {"utf8.html", Status::loaded, "<td>中文</td>", "UTF-8"},
        {"gbk.html", Status::loaded, "<td>中文</td>", "GB18030"},
        {"empty.html", Status::loaded, ""},
        // Exactly at the limit is read (and all NULs do not decode); one byte over is not.
        {"limit.html", Status::undecodable, ""},
        {"over.html", Status::too_large, ""},
        {"binary.html", Status::undecodable, ""},
        {"missing.html", Status::unreadable, ""},
        {"folder.html", Status::unreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedFile loaded = read_page_file(text_path(folder.file(c.name)));
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_EQ(loaded.text, text_from_utf8(c.utf8));
        EXPECT_EQ(loaded.guessed_charset, c.guessed_charset);
    }
    EXPECT_EQ(read_page_file(Text()).status, Status::unreadable);
    EXPECT_EQ(read_links_file(text_path(folder.file("over.html"))).status, Status::too_large);
}

TEST(FirstLocalPicture, ResolvesTheFirstLocalSrcNextToThePage) {
    ScratchFolder folder;
    const std::string page = folder.file("切片/index.html");
    write(page, "");
    for (const char* picture :
         {"切片/images/切片_01.jpg", "切片/images/a b.png", "切片/images/bg.png", "切片/top.gif", "other.jpg"}) {
        write(folder.file(picture), "x");
    }
    std::filesystem::create_directories(native_path(folder.file("切片/images/dir.jpg")));

    struct Case {
        const char* code;
        const char* picture;  // inside the scratch folder; empty: none
    };
    const Case cases[] = {
        {"<img src=\"images/切片_01.jpg\">", "切片/images/切片_01.jpg"},
        {"<IMG alt=x SRC='images\\切片_01.jpg'>", "切片/images/切片_01.jpg"},
        {"<img src=images/a%20b.png>", "切片/images/a b.png"},
        {"<img src=\"images/%E5%88%87%E7%89%87_01.jpg\">", "切片/images/切片_01.jpg"},
        {"<img src=\"./images/../top.gif?v=2#x\">", "切片/top.gif"},
        {"<img src=\"images/bg.png?v=2\">", "切片/images/bg.png"},
        {"<img src=\"../other.jpg\">", "other.jpg"},
        {"<img src=\" top.gif \">", "切片/top.gif"},
        // URLs are skipped: the first local src counts.
        {"<img src=\"http://img.example.com/1.jpg\"><img src=\"//cdn.example.com/2.jpg\">"
         "<img src=\"data:image/png;base64,AAAA\"><img src=\"HTTPS://x/3.jpg\"><img src=\"top.gif\">",
         "切片/top.gif"},
        {"<script>var s = '<img src=\"top.gif\">';</script><img src=\"images/切片_01.jpg\">",
         "切片/images/切片_01.jpg"},
        // Only the first local src is tried.
        {"<img src=\"images/missing.jpg\"><img src=\"top.gif\">", ""},
        {"<img src=\"images/dir.jpg\">", ""},
        {"<img src=\"?x\">", ""},
        {"<img src=\"http://img.example.com/1.jpg\">", ""},
        {"<p>no pictures</p>", ""},
        // An img src comes first; without a local one, the first other reference.
        {"<td background=\"top.gif\"><img src=\"images/bg.png\">", "切片/images/bg.png"},
        {"<td background=\"http://x/a.jpg\" style=\"background:url(images/bg.png?v=2)\">"
         "<img src=\"http://img.example.com/1.jpg\">",
         "切片/images/bg.png"},
        {"<style>.a{background:url('top.gif')}</style>", "切片/top.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Text expected = *c.picture == '\0' ? Text() : text_path(folder.file(c.picture));
        EXPECT_EQ(first_local_picture(text_from_utf8(c.code), text_path(page)), expected);
    }
}

}  // namespace
}  // namespace kelvane::testing
