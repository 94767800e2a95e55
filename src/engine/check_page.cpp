#include "engine/check_page.h"

#include <charconv>
#include <string_view>

#include "engine/content_pairing.h"
#include "engine/html_text.h"
#include "engine/messages.h"
#include "engine/publish_section.h"
#include "engine/size_rule.h"
#include "text/ascii.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

// Both pictures of a row are shown this wide, so a wrong pair shows at a glance.
constexpr int kPictureWidth = 240;

constexpr std::string_view kStyle = R"(
body { font: 14px/1.5 "Microsoft YaHei", "PingFang SC", "Noto Sans CJK SC", sans-serif; margin: 16px 24px; color: #222; }
h1 { font-size: 22px; margin: 0 0 8px; }
h2 { font-size: 18px; margin: 28px 0 8px; }
p { margin: 4px 0; }
.message { font-weight: bold; }
.key { display: inline-block; padding: 0 6px; border-left: 6px solid; margin-right: 4px; }
table { border-collapse: collapse; }
th { text-align: left; background: #f0f0f0; padding: 6px 10px; }
td { vertical-align: top; padding: 8px 10px; border-top: 1px solid #ddd; }
td.number { color: #666; text-align: right; }
td.how { min-width: 200px; max-width: 320px; }
tr.paired td:first-child { border-left: 6px solid #2e9d4f; }
tr.content td:first-child { border-left: 6px solid #e8a100; }
tr.unpaired td:first-child, tr.unused td:first-child { border-left: 6px solid #d93025; }
tr.unpaired td, tr.unused td { background: #fdecea; }
tr.content td { background: #fff6e0; }
tr.unpaired td.picture, tr.unused td.picture { outline: 2px solid #d93025; outline-offset: -2px; }
tr.misfit td:first-child { border-left: 6px solid #d93025; }
tr.misfit td { background: #fdecea; }
.picture { width: PICTURE_WIDTHpx; }
.picture img { display: block; width: PICTURE_WIDTHpx; height: auto; min-height: 24px; background: #eee; }
.absent { box-sizing: border-box; width: PICTURE_WIDTHpx; padding: 16px 8px; border: 2px dashed #d93025; color: #d93025; text-align: center; background: #fff; }
.none { box-sizing: border-box; width: PICTURE_WIDTHpx; padding: 16px 8px; border: 2px dashed #999; color: #666; text-align: center; background: #fff; }
.name { margin-top: 4px; word-break: break-all; font-family: Consolas, "Courier New", monospace; font-size: 12px; }
.file { color: #777; word-break: break-all; font-size: 12px; }
.how .reason { color: #b3261e; font-weight: bold; }
footer { margin-top: 24px; color: #777; font-size: 12px; }
.missing { color: #b3261e; font-weight: bold; }
)";

using html::escaped;

std::string number(std::size_t n) { return std::to_string(n); }

std::string style() {
    std::string css(kStyle);
    const std::string_view placeholder = "PICTURE_WIDTH";
    for (std::size_t at; (at = css.find(placeholder)) != std::string::npos;) {
        css.replace(at, placeholder.size(), std::to_string(kPictureWidth));
    }
    return css;
}

// Only a web link is a picture's source: another line shows as text alone.
bool is_web_link(const Text& link) {
    const std::string_view s = link.bytes();
    return starts_with_ignoring_case(s, 0, "http://") || starts_with_ignoring_case(s, 0, "https://");
}

std::string link_cell(const std::optional<Text>& link) {
    std::string cell = "<td class=\"picture\">";
    if (!link) return cell + "<div class=\"none\">没有链接</div></td>";
    if (is_web_link(*link)) {
        cell += "<img src=\"" + escaped(*link) + "\" alt=\"链接的图片无法显示\">";
    } else {
        cell += "<div class=\"absent\">不是网址，无法显示</div>";
    }
    return cell + "<div class=\"name\">" + escaped(*link) + "</div></td>";
}

std::string local_cell(const PictureAccount& picture, const LocalSliceFinder& find_slice) {
    std::string cell = "<td class=\"picture\">";
    const std::optional<LocalSlice> slice = find_slice ? find_slice(picture) : std::nullopt;
    if (slice) {
        cell += "<img src=\"" + escaped(slice->url) + "\" alt=\"本地切片无法显示\">";
    } else {
        cell += "<div class=\"absent\">找不到本地图片</div>";
    }
    cell += "<div class=\"name\">" + escaped(picture.src) + "</div>";
    if (picture.occurrences > 1) cell += "<div class=\"file\">代码中用了 " + number(picture.occurrences) + " 次</div>";
    if (slice) cell += "<div class=\"file\">" + escaped(slice->path) + "</div>";
    return cell + "</td>";
}

// One decimal with a point whatever the C locale (Qt sets it from the environment).
std::string distance_text(double distance) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, distance, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// How the `index`-th picture came by its link.
std::string pairing_text(const PictureAccount& picture, std::size_t index) {
    switch (picture.pairing) {
        case Pairing::by_order: return "第 " + number(index + 1) + " 条链接";
        case Pairing::by_size: return "大小相同";
        case Pairing::by_fallback:
            return "链接的图片比本地图片小 " + std::to_string(kUploadSizeFallback) + " 字节";
        case Pairing::by_content: {
            std::string text = "按内容匹配";
            if (picture.content_distance) {
                text += "（差异 " + distance_text(*picture.content_distance) + "，小于 " +
                        distance_text(kContentThreshold) + " 视为同一张图片），请核对";
            }
            return text;
        }
    }
    return std::string();
}

std::string row_class(const PictureAccount& picture) {
    std::string kind = !picture.link ? "unpaired" : picture.pairing == Pairing::by_content ? "content" : "paired";
    return picture.size_mismatch ? kind + " misfit" : kind;
}

// "未配对：<reason>", or the label alone when a run gave no reason (a refusal before pairing).
std::string reason_text(std::string_view label, const Text& reason) {
    std::string text = "<span class=\"reason\">" + std::string(label);
    if (!reason.empty()) text += "：" + escaped(reason);
    return text + "</span>";
}

std::string picture_rows(const ReplaceResult& result, const LocalSliceFinder& find_slice) {
    std::string rows;
    std::size_t row = 0;
    for (std::size_t i = 0; i < result.pictures.size(); ++i) {
        const PictureAccount& picture = result.pictures[i];
        rows += "<tr class=\"" + row_class(picture) + "\"><td class=\"number\">" + number(++row) + "</td>";
        rows += local_cell(picture, find_slice) + link_cell(picture.link);
        rows += "<td class=\"how\">" +
                (picture.link ? escaped(pairing_text(picture, i)) : reason_text("未配对", unpaired_reason(result, picture)));
        if (picture.size_mismatch) {
            rows += "<div class=\"reason\">" + escaped(size_mismatch_text(*picture.size_mismatch)) + "</div>";
        }
        rows += "</td></tr>\n";
    }
    for (const PictureAccount& reference : result.references_left) {
        rows += "<tr class=\"unpaired\"><td class=\"number\">" + number(++row) + "</td>";
        rows += local_cell(reference, find_slice) + link_cell(std::nullopt);
        rows += "<td class=\"how\">" + reason_text("未配对", reference_left_reason()) + "</td></tr>\n";
    }
    return rows;
}

std::string unused_link_rows(const ReplaceResult& result) {
    std::string rows;
    std::size_t row = 0;
    for (const LinkAccount& link : result.link_accounts) {
        if (link.picture || link.unused == LinkUnused::already_in_code) continue;
        rows += "<tr class=\"unused\"><td class=\"number\">" + number(++row) + "</td>" + link_cell(link.link) +
                "<td class=\"how\">" + reason_text("未用上", unused_reason(link)) + "</td></tr>\n";
    }
    return rows;
}

// What the counts before it leave out: the pictures that are links already,
// the lines set aside for them, the pictures whose code gives another shape.
std::string counted_apart(const ReplaceResult& result) {
    std::string text;
    if (result.links_in_code > 0) {
        text += "另有 " + number(result.links_in_code) + " 张已是网络图片";
        if (result.links_already_in_code() > 0) text += "，" + number(result.links_already_in_code()) + " 条链接代码中已有";
        text += "。";
    }
    if (result.pictures_not_fitting_code() > 0) {
        text += number(result.pictures_not_fitting_code()) + " 张图片与代码中写的宽高不符，代码可能属于另一个网页。";
    }
    return text;
}

// Said above the rows when local slices were not found: with how to show
// them when none was, so that no place to look was known.
std::string missing_slices_note(std::size_t missing, std::size_t slices) {
    if (missing == 0) return std::string();
    if (missing == slices) {
        return "<p class=\"missing\">找不到这 " + number(missing) +
               " 张本地切片：请把一张切片图片（或切片网页）拖到 Kelvane 窗口上，再点击状态栏的提示（或按 F2）重新打开本页。</p>\n";
    }
    return "<p class=\"missing\">有 " + number(missing) + " 张本地切片找不到（见标着“找不到本地图片”的行）。</p>\n";
}

}  // namespace

bool has_check_page(const ReplaceResult& result) {
    if (result.outcome == ReplaceResult::Outcome::cancelled || result.outcome == ReplaceResult::Outcome::failed) {
        return false;
    }
    return !result.pictures.empty() || !result.link_accounts.empty() || !result.references_left.empty();
}

std::string check_page(const ReplaceResult& result, Mode mode, const LocalSliceFinder& find_slice) {
    const std::size_t pictures = result.pictures.size();
    const std::size_t unpaired = result.pictures_without_link();
    const std::size_t unused = result.links_unused();
    std::size_t slices = 0;
    std::size_t missing = 0;
    const LocalSliceFinder counted = [&](const PictureAccount& picture) {
        ++slices;
        std::optional<LocalSlice> slice = find_slice ? find_slice(picture) : std::nullopt;
        if (!slice) ++missing;
        return slice;
    };
    const std::string rows = picture_rows(result, counted);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src file: http: https:; "
        "style-src 'unsafe-inline'\">\n"
        "<meta name=\"referrer\" content=\"no-referrer\">\n"
        "<title>配对核对页</title>\n<style>" +
        style() + std::string(publish_section_style()) + "</style>\n</head>\n<body>\n<h1>配对核对页</h1>\n";
    if (const std::optional<PublishCheck> check = check_publish(result, slice_facts(result, find_slice))) {
        page += publish_section(*check);
    }
    page += "<p>" + std::string(mode == Mode::smart ? "按智能" : "按序号") + "：图片 " + number(pictures) +
            " 张，链接 " + number(result.link_accounts.size() - result.links_already_in_code()) + " 条；已配对 " +
            number(pictures - unpaired) + " 张，未配对 " + number(unpaired) + " 张，未用上的链接 " + number(unused) + " 条" +
            (result.links_failed() > 0 ? "（其中下载失败 " + number(result.links_failed()) + " 条）" : "") + "。" +
            counted_apart(result) + "</p>\n";
    if (!result.message.empty()) page += "<p class=\"message\">" + escaped(result.message) + "</p>\n";
    page +=
        "<p>每行左边是本地切片，右边是它的链接显示的图片，两张宽度相同：看起来不一样就是配错了。"
        "<span class=\"key\" style=\"border-color:#2e9d4f\">已配对</span>"
        "<span class=\"key\" style=\"border-color:#e8a100\">按内容匹配，请核对</span>"
        "<span class=\"key\" style=\"border-color:#d93025\">未配对、未用上或宽高与代码不符</span></p>\n";
    page += missing_slices_note(missing, slices);
    page += "<table>\n<tr><th>#</th><th>本地切片</th><th>链接的图片</th><th>配对方式</th></tr>\n";
    page += rows;
    page += "</table>\n";
    page += "<h2>未用上的链接（" + number(unused) + " 条）</h2>\n";
    if (unused == 0) {
        page += "<p>每条链接都用上了。</p>\n";
    } else {
        page += "<table>\n<tr><th>#</th><th>链接的图片</th><th>原因</th></tr>\n" + unused_link_rows(result) + "</table>\n";
    }
    page += "<footer>Kelvane 每次替换后重写此页。</footer>\n</body>\n</html>\n";
    return page;
}

}  // namespace kelvane
