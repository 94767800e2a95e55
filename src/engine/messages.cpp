#include "engine/messages.h"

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

// "替换完成并已复制", then `mismatch` and the counts of what did not pair.
Text done_message(const ReplaceResult& result, const Text& mismatch) {
    const std::size_t without_link = result.pictures_without_link();
    const std::size_t unused = result.links_unused();
    const std::size_t by_content = result.pictures_paired(Pairing::by_content);
    std::size_t left = 0;
    for (const PictureAccount& reference : result.references_left) left += reference.occurrences;
    if (mismatch.empty() && without_link == 0 && unused == 0 && by_content == 0 && left == 0) {
        return utf8("替换完成并已复制...");
    }
    std::vector<Text> parts;
    if (without_link > 0) {
        parts.push_back(concat_text({count_text(without_link), utf8(" 张图片未匹配到链接（已保留原地址）")}));
    }
    if (unused > 0) parts.push_back(concat_text({count_text(unused), utf8(" 条链接未用上（已留在下框）")}));
    Text message = utf8("替换完成并已复制");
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
    return concat_text({message, "..."});
}

}  // namespace

Text message_done(const ReplaceResult& result) { return done_message(result, Text()); }

Text message_sequence_done(const ReplaceResult& result) {
    const std::size_t links = result.link_accounts.size();
    const std::size_t pictures = result.pictures.size();
    if (links == pictures) return message_done(result);
    return done_message(result, concat_text({utf8("链接 "), count_text(links), utf8(" 条、图片 "),
                                             count_text(pictures), utf8(" 张，数量不符")}));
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

Text result_details(const ReplaceResult& result) {
    std::vector<Text> lines;
    for (const PictureAccount& picture : result.pictures) {
        if (!picture.link) {
            lines.push_back(concat_text({utf8("图片 "), src_with_uses(picture), utf8("：未替换，"),
                                         picture_reason(picture.unpaired)}));
        }
    }
    for (const LinkAccount& link : result.link_accounts) {
        if (!link.picture) lines.push_back(concat_text({utf8("链接 "), link.link, utf8("：未用上，"), link_reason(link)}));
    }
    for (const PictureAccount& reference : result.references_left) {
        lines.push_back(concat_text({utf8("图片 "), src_with_uses(reference), utf8("：未替换，背景等图片引用请用按智能模式")}));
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
    if (lines.size() > kMostDetailLines) {
        lines.resize(kMostDetailLines);
        lines.push_back(utf8("…"));
    }
    Text details;
    for (const Text& line : lines) details = details.empty() ? line : concat_text({details, "\r\n", line});
    return details;
}

}  // namespace kelvane
