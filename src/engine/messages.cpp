#include "engine/messages.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "text/encoding.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

constexpr std::size_t kMostDetailLines = 20;

Text utf8(const char* text) { return text_from_utf8(text); }

Text count_text(std::size_t count) { return to_text(static_cast<std::int64_t>(count)); }

Text picture_reason(PictureUnpaired reason) {
    switch (reason) {
        case PictureUnpaired::local_missing: return utf8("本地图片不存在或无法读取");
        case PictureUnpaired::no_link_of_size: return utf8("没有大小相同的链接");
        case PictureUnpaired::no_link_of_size_or_content: return utf8("没有大小或内容相同的链接");
        case PictureUnpaired::no_line: return utf8("没有对应的链接");
        case PictureUnpaired::empty_line: return utf8("对应的链接为空行");
        case PictureUnpaired::similar_pictures: return utf8("有多张相似的图片，无法确定");
        case PictureUnpaired::none: break;
    }
    return Text();
}

Text link_reason(const LinkAccount& link) {
    switch (link.unused) {
        case LinkUnused::download_failed:
            return concat_text({utf8("下载失败（"), download_failure_text(link.measure), utf8("）")});
        case LinkUnused::no_picture_of_size: return utf8("没有大小相同的图片");
        case LinkUnused::size_taken: return utf8("同样大小的图片已被其它链接使用");
        case LinkUnused::no_picture: return utf8("没有对应的图片");
        case LinkUnused::similar_pictures: return utf8("有多张相似的图片，无法确定");
        case LinkUnused::already_in_code: return utf8("代码中已有此链接");
        case LinkUnused::none: break;
    }
    return Text();
}

// "spacer.gif ×19" for a src used by several tags.
Text src_with_uses(const PictureAccount& picture) {
    if (picture.occurrences < 2) return picture.src;
    return concat_text({picture.src, utf8(" ×"), count_text(picture.occurrences)});
}

}  // namespace

Text message_code_not_recognised() {
    return utf8("软件无法识别切片代码，请检查上面的代码是否为切片代码...");
}

Text message_links_not_recognised() { return utf8("已上传的图片链接 有误，请复制链接，不是复制代码哦..."); }

namespace {

// `head` ("替换完成并已复制" unless told otherwise), then `mismatch` and the
// counts of what did not pair, leaving out `pictures_told` pictures that
// `head` has counted already.
Text done_message(const ReplaceResult& result, const Text& mismatch, const Text& head = Text(),
                  std::size_t pictures_told = 0) {
    const std::size_t without_link = result.pictures_without_link() - pictures_told;
    const std::size_t unused = result.links_unused();
    const std::size_t by_content = result.pictures_paired(Pairing::by_content);
    std::size_t left = 0;
    for (const PictureAccount& reference : result.references_left) left += reference.occurrences;
    Text message = head.empty() ? utf8("替换完成并已复制") : head;
    const auto again = static_cast<std::size_t>(
        std::count_if(result.link_accounts.begin(), result.link_accounts.end(),
                      [](const LinkAccount& link) { return link.unused == LinkUnused::already_in_code; }));
    if (mismatch.empty() && without_link == 0 && unused == 0 && by_content == 0 && left == 0 &&
        result.links_in_code == 0 && again == 0) {
        return concat_text({message, "..."});
    }
    std::vector<Text> parts;
    if (without_link > 0) {
        parts.push_back(concat_text({count_text(without_link), utf8(" 张图片未匹配到链接（已保留原地址）")}));
    }
    if (unused > 0) parts.push_back(concat_text({count_text(unused), utf8(" 条链接未用上（已留在下框）")}));
    if (!mismatch.empty()) message = concat_text({message, utf8("，但"), mismatch});
    if (!parts.empty()) {
        message = concat_text({message, mismatch.empty() ? utf8("，但有 ") : utf8("，有 "), parts[0]});
        if (parts.size() > 1) message = concat_text({message, utf8("，"), parts[1]});
    }
    if (by_content > 0) {
        message = concat_text({message, utf8("；"), count_text(by_content), utf8(" 张图片按内容匹配，请预览核对")});
    }
    if (left > 0) {
        message = concat_text({message, utf8("；另有 "), count_text(left), utf8(" 处背景等图片引用未替换，请用按智能模式")});
    }
    if (result.links_in_code > 0) {
        message = concat_text({message, utf8("；另有 "), count_text(result.links_in_code), utf8(" 张已是网络图片（未改动）")});
    }
    if (again > 0) message = concat_text({message, utf8("；"), count_text(again), utf8(" 条链接代码中已有（已移出下框）")});
    return concat_text({message, "..."});
}

std::size_t pictures_by_number(const ReplaceResult& result) {
    return static_cast<std::size_t>(std::count_if(result.pictures.begin(), result.pictures.end(),
                                                  [](const PictureAccount& p) { return p.file_by_number; }));
}

// Sequence mode: the number of links equals the img srcs and the other
// references together, as when the backgrounds were uploaded among the
// slices. Counted by tags and by distinct values alike.
bool links_seem_to_include_references(const ReplaceResult& result) {
    if (result.references_left.empty() || result.pictures.empty()) return false;
    std::set<std::string> distinct_srcs;
    for (const PictureAccount& picture : result.pictures) distinct_srcs.insert(picture.src.bytes());
    std::size_t reference_uses = 0;
    for (const PictureAccount& reference : result.references_left) reference_uses += reference.occurrences;
    const std::size_t links = result.link_accounts.size();
    for (const std::size_t pictures : {result.pictures.size(), distinct_srcs.size()}) {
        for (const std::size_t references : {reference_uses, result.references_left.size()}) {
            if (links == pictures + references) return true;
        }
    }
    return false;
}

}  // namespace

Text message_done(const ReplaceResult& result) { return done_message(result, Text()); }

Text message_sequence_done(const ReplaceResult& result, std::size_t blank_lines_skipped) {
    const std::size_t links = result.link_accounts.size();
    const std::size_t pictures = result.pictures.size();
    const auto on_empty_lines = static_cast<std::size_t>(
        std::count_if(result.pictures.begin(), result.pictures.end(),
                      [](const PictureAccount& picture) { return picture.unpaired == PictureUnpaired::empty_line; }));
    Text head;
    if (on_empty_lines > 0) {
        // Told first: these pictures keep their local src although the list seemed to have their links.
        head = concat_text({count_text(on_empty_lines), utf8(" 张图片对应的链接为空行（已保留原地址）；"),
                            on_empty_lines == pictures ? utf8("代码已复制") : utf8("其余已替换并复制")});
    } else if (blank_lines_skipped > 0) {
        head = concat_text({utf8("替换完成并已复制（已跳过链接间的 "), count_text(blank_lines_skipped), utf8(" 个空行）")});
    }
    // Links and pictures that differ only by the empty lines need no word of their own.
    Text mismatch;
    if (links != pictures && links + on_empty_lines != pictures) {
        mismatch = concat_text({utf8("链接 "), count_text(links), utf8(" 条、图片 "), count_text(pictures), utf8(" 张，数量不符")});
    }
    const Text done = done_message(result, mismatch, head, on_empty_lines);
    if (!links_seem_to_include_references(result)) return done;
    return concat_text({utf8("注意：链接数正好等于图片加背景等图片引用的数量，链接中似乎包含背景图片，"
                             "第一张背景图之后的链接都会错位，请改用按智能模式；"),
                        done});
}

Text message_smart_done(const ReplaceResult& result) {
    if (!result.pictures.empty() && result.pictures_without_link() == result.pictures.size()) {
        return concat_text({utf8("没有一张图片匹配到链接（"), count_text(result.pictures.size()), utf8(" 张图片、"),
                            count_text(result.link_accounts.size()),
                            utf8(" 条链接，原因见提示），代码和剪贴板未改动...")});
    }
    const Text done = message_done(result);
    const std::size_t by_number = pictures_by_number(result);
    if (by_number == 0) return done;
    return concat_text({utf8("注意："), count_text(by_number),
                        utf8(" 张图片的同名文件不存在，已按编号取用其它名称的本地图片（见提示），请预览核对；"), done});
}

Text message_no_local_pictures(const ReplaceResult& result) {
    if (result.pictures.empty()) {
        if (result.links_in_code == 0) return utf8("代码中没有需要替换的本地图片...");
        return concat_text({utf8("代码中没有需要替换的本地图片，"), count_text(result.links_in_code),
                            utf8(" 张已是网络图片...")});
    }
    return concat_text({utf8("此图片所在文件夹中没有找到代码中的图片（0/"), count_text(result.pictures.size()),
                        utf8("），未下载链接，请确认选择的是本代码的切片图片...")});
}

Text message_pictures_found_by_number(std::size_t own, std::size_t by_number, std::size_t total) {
    return concat_text({utf8("此图片所在文件夹中找到 "), count_text(own), "/", count_text(total),
                        utf8(" 张同名图片；"), count_text(by_number),
                        utf8(" 张只有编号相同，请确认选择的是本代码的切片图片...")});
}

Text message_run_not_started() { return utf8("无法开始替换（系统资源不足），代码和剪贴板未改动，请稍后再试..."); }

Text message_run_failed(const Text& what) {
    return concat_text({utf8("替换时出错（"), what, utf8("），代码和剪贴板未改动...")});
}

Text message_reading_local_pictures(std::int64_t number, std::int64_t total) {
    return concat_text({utf8("正在读取本地图片 "), to_text(number), "/", to_text(total), "..."});
}

Text message_downloading_pictures(std::int64_t done, std::int64_t total) {
    return concat_text({utf8("正在下载图片 "), to_text(done), "/", to_text(total), "..."});
}

Text unpaired_reason(PictureUnpaired reason) { return picture_reason(reason); }

Text unused_reason(const LinkAccount& link) { return link_reason(link); }

Text reference_left_reason() { return utf8("背景等图片引用请用按智能模式"); }

Text download_failure_text(const LinkMeasure& measure) {
    switch (measure.failure) {
        case DownloadFailure::not_a_link: return utf8("不是网址");
        case DownloadFailure::name_not_found: return utf8("找不到服务器");
        case DownloadFailure::no_connection: return utf8("无法连接");
        case DownloadFailure::proxy_unreachable: return utf8("代理服务器无法连接");
        case DownloadFailure::tls: return utf8("证书无效");
        case DownloadFailure::tls_handshake: return utf8("加密连接失败");
        case DownloadFailure::timed_out: return utf8("连接超时");
        case DownloadFailure::cut_off: return utf8("下载不完整");
        case DownloadFailure::empty_body: return utf8("内容为空");
        case DownloadFailure::http_status:
            return concat_text({"HTTP ", to_text(static_cast<std::int64_t>(measure.http_status))});
        case DownloadFailure::too_many_redirects: return utf8("重定向过多");
        case DownloadFailure::too_large: return utf8("文件过大，不是图片");
        case DownloadFailure::other: return utf8("未知错误");
        case DownloadFailure::none: break;
    }
    return Text();
}

std::vector<Text> result_detail_lines(const ReplaceResult& result) {
    std::vector<Text> lines;
    for (const PictureAccount& picture : result.pictures) {
        if (picture.file_by_number) {
            lines.push_back(concat_text({utf8("图片 "), picture.src, utf8(" → "), picture.local_path,
                                         utf8("：同名文件不存在，按编号取用")}));
        }
    }
    for (const PictureAccount& picture : result.pictures) {
        if (!picture.link) {
            lines.push_back(concat_text({utf8("图片 "), src_with_uses(picture), utf8("：未替换，"),
                                         picture_reason(picture.unpaired)}));
        }
    }
    for (const LinkAccount& link : result.link_accounts) {
        if (!link.picture && link.unused != LinkUnused::already_in_code) {
            lines.push_back(concat_text({utf8("链接 "), link.link, utf8("：未用上，"), link_reason(link)}));
        }
    }
    for (const PictureAccount& reference : result.references_left) {
        lines.push_back(concat_text({utf8("图片 "), src_with_uses(reference), utf8("：未替换，"), reference_left_reason()}));
    }
    for (const PictureAccount& picture : result.pictures) {
        if (picture.link && picture.pairing == Pairing::by_content) {
            lines.push_back(concat_text({utf8("图片 "), picture.src, utf8("：按内容匹配到 "), *picture.link}));
        }
    }
    for (const PictureAccount& picture : result.pictures) {
        if (picture.link && picture.occurrences > 1) {
            lines.push_back(concat_text({utf8("图片 "), src_with_uses(picture), utf8("：每处都已替换为同一链接")}));
        }
    }
    return lines;
}

Text result_details(const ReplaceResult& result) {
    std::vector<Text> lines = result_detail_lines(result);
    if (lines.size() > kMostDetailLines) {
        lines.resize(kMostDetailLines);
        lines.push_back(utf8("…"));
    }
    Text details;
    for (const Text& line : lines) details = details.empty() ? line : concat_text({details, "\r\n", line});
    return details;
}

}  // namespace kelvane
