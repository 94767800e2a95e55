#include "engine/messages.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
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
        case PictureUnpaired::not_a_link: return utf8("对应的行不是链接");
        case PictureUnpaired::similar_pictures: return utf8("有多张相似的图片，无法确定");
        case PictureUnpaired::link_download_failed: return utf8("链接下载失败");
        case PictureUnpaired::same_size_undecided: return utf8("有大小相同的其它图片或链接，按内容也无法确定");
        case PictureUnpaired::same_size_unreadable: return utf8("有大小相同的其它图片或链接，本地图片无法识别，无法按内容确定");
        case PictureUnpaired::size_links_show_others: return utf8("大小相同的链接是其它图片，也没有内容相同的链接");
        case PictureUnpaired::none: break;
    }
    return Text();
}

Text link_reason(const LinkAccount& link) {
    switch (link.unused) {
        case LinkUnused::download_failed:
            return concat_text({utf8("下载失败（"), download_failure_text(link.measure), utf8("）")});
        case LinkUnused::no_picture_of_size: return utf8("没有大小相同的图片");
        case LinkUnused::no_picture_of_size_or_content: return utf8("没有大小或内容相同的图片");
        case LinkUnused::size_taken: return utf8("同样大小的图片已被其它链接使用");
        case LinkUnused::no_picture: return utf8("没有对应的图片");
        case LinkUnused::similar_pictures: return utf8("有多张相似的图片，无法确定");
        case LinkUnused::same_size_undecided: return utf8("有大小相同的多张图片或其它链接，按内容也无法确定");
        case LinkUnused::same_size_not_a_picture: return utf8("有大小相同的多张图片或其它链接，下载的内容不是可识别的图片，无法按内容确定");
        case LinkUnused::shows_no_picture_of_size: return utf8("大小相同的图片内容不同，也没有内容相同的图片");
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

Text message_links_missing() {
    return utf8("下面的“已上传的图片链接”框是空的，请先复制图片空间中的图片链接，粘贴到框中...");
}

Text message_with_lines_without_link(const Text& message, const std::vector<LinkLine>& lines) {
    if (lines.empty()) return message;
    const Text head = lines.size() == 1
                          ? concat_text({utf8("第 "), count_text(lines.front().number), utf8(" 行“"),
                                         line_excerpt(lines.front().written), utf8("”不是链接")})
                          : concat_text({count_text(lines.size()), utf8(" 行不是链接（第 "), count_text(lines.front().number),
                                         utf8(" 行“"), line_excerpt(lines.front().written), utf8("”等，见提示）")});
    return concat_text({head, utf8("，未使用（已留在下框）；"), message});
}

namespace {

// `head` ("替换完成并已复制" unless told otherwise), then `mismatch` and the
// counts of what did not pair, leaving out `pictures_told` pictures that
// `head` has counted already and the failed downloads the leads count.
Text done_message(const ReplaceResult& result, const Text& mismatch, const Text& head = Text(),
                  std::size_t pictures_told = 0) {
    const std::size_t without_link = result.pictures_without_link() - pictures_told;
    const std::size_t unused = result.links_unused() - result.links_failed();
    const std::size_t by_content = result.pictures_paired(Pairing::by_content);
    std::size_t left = 0;
    for (const PictureAccount& reference : result.references_left) left += reference.occurrences;
    Text message = head.empty() ? utf8("替换完成并已复制") : head;
    if (mismatch.empty() && without_link == 0 && unused == 0 && by_content == 0 && left == 0) {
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
    return concat_text({message, "..."});
}

// The failed downloads' reasons, commonest first: "代理服务器无法连接",
// "HTTP 404、连接超时", "HTTP 404、连接超时等".
Text failure_reasons(const ReplaceResult& result) {
    std::vector<std::pair<Text, std::size_t>> reasons;
    for (const LinkAccount& link : result.link_accounts) {
        if (link.unused != LinkUnused::download_failed) continue;
        const Text reason = download_failure_text(link.measure);
        const auto known = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == reason; });
        if (known == reasons.end()) {
            reasons.emplace_back(reason, 1);
        } else {
            ++known->second;
        }
    }
    std::stable_sort(reasons.begin(), reasons.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    Text text;
    for (std::size_t i = 0; i < reasons.size() && i < 2; ++i) {
        text = i == 0 ? reasons[i].first : concat_text({text, utf8("、"), reasons[i].first});
    }
    return reasons.size() > 2 ? concat_text({text, utf8("等")}) : text;
}

// "15 条链接下载失败（代理服务器无法连接" before its closing words.
Text failures_text(const ReplaceResult& result) {
    return concat_text({count_text(result.links_failed()), utf8(" 条链接下载失败（"), failure_reasons(result)});
}

// The lines paired: every line but those the code holds already.
std::size_t links_to_pair(const ReplaceResult& result) {
    return result.link_accounts.size() - result.links_already_in_code();
}

// What pane 1 says before anything about the pictures paired in this run, in
// this order: the pictures that are links already (and the lines set aside
// for them), the downloads that failed, the pictures whose pixels do not fit
// the sizes the code gives them.
std::vector<Text> leads(const ReplaceResult& result) {
    std::vector<Text> parts;
    if (result.links_in_code > 0) {
        Text part = concat_text({count_text(result.links_in_code), utf8(" 张已是网络图片（未改动）")});
        if (const std::size_t again = result.links_already_in_code(); again > 0) {
            part = concat_text({part, utf8("，"), count_text(again), utf8(" 条链接代码中已有（已移出下框）")});
        }
        parts.push_back(std::move(part));
    }
    if (result.links_failed() > 0) parts.push_back(concat_text({failures_text(result), utf8("，已留在下框）")}));
    if (const std::size_t misfits = result.pictures_not_fitting_code(); misfits > 0) {
        parts.push_back(concat_text({utf8("注意："), count_text(misfits),
                                     utf8(" 张图片与代码中写的宽高不符，代码可能属于另一个网页，请核对（见提示）")}));
    }
    return parts;
}

// `parts` then `rest`, apart by "；".
Text after_leads(const std::vector<Text>& parts, const Text& rest) {
    Text message;
    for (const Text& part : parts) message = concat_text({message, part, utf8("；")});
    return concat_text({message, rest});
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
    const std::size_t links = links_to_pair(result);
    for (const std::size_t pictures : {result.pictures.size(), distinct_srcs.size()}) {
        for (const std::size_t references : {reference_uses, result.references_left.size()}) {
            if (links == pictures + references) return true;
        }
    }
    return false;
}

}  // namespace

Text message_sequence_done(const ReplaceResult& result, std::size_t blank_lines_skipped) {
    const std::size_t links = links_to_pair(result);
    const std::size_t pictures = result.pictures.size();
    const auto on_empty_lines = static_cast<std::size_t>(
        std::count_if(result.pictures.begin(), result.pictures.end(),
                      [](const PictureAccount& picture) { return picture.unpaired == PictureUnpaired::empty_line; }));
    const auto on_lines_without_link = static_cast<std::size_t>(
        std::count_if(result.pictures.begin(), result.pictures.end(),
                      [](const PictureAccount& picture) { return picture.unpaired == PictureUnpaired::not_a_link; }));
    Text head;
    if (on_empty_lines > 0) {
        // Told first: these pictures keep their local src although the list seemed to have their links.
        head = concat_text({count_text(on_empty_lines), utf8(" 张图片对应的链接为空行（已保留原地址）；"),
                            on_empty_lines == pictures ? utf8("代码已复制") : utf8("其余已替换并复制")});
    } else if (result.all_srcs_were_links) {
        head = concat_text({utf8("代码中的 "), count_text(pictures), utf8(" 张图片都已是网络图片，已按顺序换成新的链接并已复制")});
    } else {
        head = result.links_in_code > 0 ? utf8("其余替换完成并已复制") : utf8("替换完成并已复制");
        if (blank_lines_skipped > 0) {
            head = concat_text({head, utf8("（已跳过链接间的 "), count_text(blank_lines_skipped), utf8(" 个空行）")});
        }
    }
    // Links and pictures that differ only by the empty lines and the lines
    // without a link (named apart) need no word of their own.
    Text mismatch;
    if (links != pictures && links + on_empty_lines + on_lines_without_link != pictures) {
        mismatch = concat_text({utf8("链接 "), count_text(links), utf8(" 条、图片 "), count_text(pictures), utf8(" 张，数量不符")});
    }
    std::vector<Text> parts = leads(result);
    if (links_seem_to_include_references(result)) {
        parts.push_back(utf8("注意：链接数正好等于图片加背景等图片引用的数量，链接中似乎包含背景图片，"
                             "第一张背景图之后的链接都会错位，请改用按智能模式"));
    }
    return after_leads(parts, done_message(result, mismatch, head, on_empty_lines));
}

Text message_smart_done(const ReplaceResult& result) {
    std::vector<Text> parts = leads(result);
    const std::size_t measured = links_to_pair(result);
    if (!result.pictures.empty() && result.pictures_without_link() == result.pictures.size()) {
        const Text unchanged = utf8("，代码和剪贴板未改动...");
        // The leads say why: every download failed.
        if (measured > 0 && result.links_failed() == measured) {
            return after_leads(parts, concat_text({utf8("没有一张图片匹配到链接"), unchanged}));
        }
        if (result.links_in_code > 0) {
            return after_leads(parts, concat_text({utf8("其余 "), count_text(result.pictures.size()),
                                                   utf8(" 张图片没有匹配到链接（"), count_text(measured),
                                                   utf8(" 条链接，原因见提示）"), unchanged}));
        }
        return after_leads(parts, concat_text({utf8("没有一张图片匹配到链接（"), count_text(result.pictures.size()),
                                               utf8(" 张图片、"), count_text(measured), utf8(" 条链接，原因见提示）"),
                                               unchanged}));
    }
    if (const std::size_t by_number = pictures_by_number(result); by_number > 0) {
        parts.push_back(concat_text({utf8("注意："), count_text(by_number),
                                     utf8(" 张图片的同名文件不存在，已按编号取用其它名称的本地图片（见提示），请预览核对")}));
    }
    return after_leads(parts, done_message(result, Text(), result.links_in_code > 0 ? utf8("其余替换完成并已复制") : Text()));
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

Text message_downloading_to_compare(std::int64_t done, std::int64_t total) {
    return concat_text({utf8("正在下载大小相同的图片以比较内容 "), to_text(done), "/", to_text(total), "..."});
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

Text unpaired_reason(const ReplaceResult& result, const PictureAccount& picture) {
    if (picture.unpaired != PictureUnpaired::link_download_failed || result.links_failed() == 0) {
        return picture_reason(picture.unpaired);
    }
    if (result.links_failed() == links_to_pair(result)) {
        return concat_text({utf8("链接下载失败（"), failure_reasons(result), utf8("）")});
    }
    return concat_text({utf8("它的链接可能在下载失败的 "), count_text(result.links_failed()), utf8(" 条中（"),
                        failure_reasons(result), utf8("）")});
}

Text size_mismatch_text(const SizeMismatch& mismatch) {
    // To a tenth of a pixel, whatever the process locale.
    const auto length = [](double value) {
        const std::int64_t tenths = std::llround(value * 10);
        if (tenths % 10 == 0) return to_text(tenths / 10);
        return concat_text({to_text(tenths / 10), ".", to_text(tenths % 10)});
    };
    return concat_text({utf8("代码写 "), length(mismatch.code.width), utf8("×"), length(mismatch.code.height),
                        mismatch.of_download ? utf8("，链接的图片是 ") : utf8("，图片是 "),
                        to_text(mismatch.picture.width), utf8("×"), to_text(mismatch.picture.height)});
}

std::vector<Text> result_detail_lines(const ReplaceResult& result) {
    std::vector<Text> lines;
    for (const LineWithoutLink& line : result.lines_without_link) {
        lines.push_back(concat_text({utf8("第 "), count_text(line.number), utf8(" 行“"), line_excerpt(line.written),
                                     utf8("”：不是链接，未使用")}));
    }
    // Of what paired, the cause that explains the most comes first.
    if (result.links_failed() > 0) lines.push_back(concat_text({failures_text(result), utf8("）")}));
    for (const PictureAccount& picture : result.pictures) {
        if (picture.file_by_number) {
            lines.push_back(concat_text({utf8("图片 "), picture.src, utf8(" → "), picture.local_path,
                                         utf8("：同名文件不存在，按编号取用")}));
        }
    }
    for (const PictureAccount& picture : result.pictures) {
        if (picture.size_mismatch) {
            lines.push_back(concat_text({utf8("图片 "), picture.src, utf8("："), size_mismatch_text(*picture.size_mismatch)}));
        }
    }
    for (const PictureAccount& picture : result.pictures) {
        if (!picture.link) {
            lines.push_back(concat_text({utf8("图片 "), src_with_uses(picture), utf8("：未替换，"),
                                         unpaired_reason(result, picture)}));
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
