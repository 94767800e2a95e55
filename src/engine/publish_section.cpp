#include "engine/publish_section.h"

#include <algorithm>
#include <cstdio>

#include "engine/html_text.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using html::escaped;

constexpr std::string_view kStyle = R"(
.publish { border: 1px solid #ccc; border-radius: 6px; padding: 4px 16px 10px; margin: 12px 0 20px; max-width: 1100px; }
.publish h2 { margin: 8px 0; }
.publish h2 small { font-size: 14px; font-weight: normal; color: #777; }
.publish table.platforms td, .publish table.platforms th { padding: 3px 8px; border-top: none; background: none; vertical-align: baseline; }
.publish table.platforms th { white-space: nowrap; font-weight: bold; }
.publish th small { display: block; font-weight: normal; color: #777; font-size: 12px; }
.publish .mark { font-size: 18px; font-weight: bold; text-align: center; width: 24px; }
.publish .ok { color: #2e9d4f; }
.publish .bad { color: #c5221f; }
.publish .warn { color: #b06000; }
.publish details { margin: 4px 0; }
.publish summary { cursor: pointer; }
.publish details > ul { margin: 4px 0 8px; padding-left: 24px; }
.publish code { font-family: Consolas, "Courier New", monospace; font-size: 12px; word-break: break-all; }
.publish table.slices th, .publish table.slices td { padding: 2px 8px; font-size: 13px; border-top: 1px solid #eee; }
.publish table.slices td.number { text-align: right; }
.publish textarea { width: 100%; max-width: 1000px; box-sizing: border-box; font: 12px/1.4 Consolas, "Courier New", monospace; }
)";

constexpr std::string_view kSeparator = " · ";

enum class Mark { ok, warning, problem };

// With a comma between each three digits: 24,999.
std::string number(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Rounded up, so that a size past a limit never reads as the limit.
std::string size_text(std::int64_t bytes) {
    constexpr std::int64_t kKilobyte = 1024;
    constexpr std::int64_t kMegabyte = 1024 * kKilobyte;
    if (bytes < kMegabyte) return std::to_string((bytes + kKilobyte - 1) / kKilobyte) + " KB";
    const std::int64_t hundredths = (bytes * 100 + kMegabyte - 1) / kMegabyte;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld.%02lld MB", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return buffer;
}

std::string limit_text(std::int64_t bytes) {
    constexpr std::int64_t kMegabyte = 1024 * 1024;
    return bytes % kMegabyte == 0 ? std::to_string(bytes / kMegabyte) + " MB" : size_text(bytes);
}

std::string format_name(std::string_view format) {
    if (format == "jpeg") return "JPG";
    if (format == "webp") return "WebP";
    std::string name(format);
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::string span(std::string_view css_class, const std::string& html) {
    return "<span class=\"" + std::string(css_class) + "\">" + html + "</span>";
}

std::string mark_cell(Mark mark) {
    switch (mark) {
        case Mark::ok: return "<td class=\"mark ok\">✓</td>";
        case Mark::warning: return "<td class=\"mark warn\">⚠</td>";
        case Mark::problem: return "<td class=\"mark bad\">✗</td>";
    }
    return {};
}

std::string_view mark_glyph(const PlatformCheck& platform) {
    if (platform.problems > 0) return "✗";
    return platform.warnings > 0 ? "⚠" : "✓";
}

std::string line_list(const std::vector<std::size_t>& lines) {
    std::vector<std::string> numbers;
    for (const std::size_t line : lines) numbers.push_back(std::to_string(line));
    return "第 " + joined(numbers, "、") + " 行";
}

// The names of the platforms for which `rule` holds, "、" between them.
template <typename Rule>
std::string platform_names(Rule rule) {
    std::vector<std::string> names;
    for (const PlatformLimits& limits : platform_limits()) {
        if (rule(limits)) names.emplace_back(limits.name);
    }
    return joined(names, "、");
}

// "JPG、PNG，宽 480–1200 px，高不超过 1500 px，每张不超过 1 MB"
std::string picture_rules(const PlatformLimits& limits) {
    std::vector<std::string> rules;
    std::vector<std::string> formats;
    for (const std::string_view format : limits.formats) {
        if (!format.empty()) formats.push_back(format_name(format));
    }
    if (!formats.empty()) rules.push_back(joined(formats, "、"));
    if (limits.min_width > 0 && limits.max_width > 0) {
        rules.push_back("宽 " + std::to_string(limits.min_width) + "–" + std::to_string(limits.max_width) + " px");
    } else if (limits.max_width > 0) {
        rules.push_back("宽不超过 " + std::to_string(limits.max_width) + " px");
    } else if (limits.min_width > 0) {
        rules.push_back("宽至少 " + std::to_string(limits.min_width) + " px");
    }
    if (limits.max_height > 0) rules.push_back("高不超过 " + std::to_string(limits.max_height) + " px");
    if (limits.max_picture_bytes > 0) rules.push_back("每张不超过 " + limit_text(limits.max_picture_bytes));
    return joined(rules, "，");
}

std::string count_limit_text(const PlatformLimits& limits) {
    return limits.count_with_main_pictures ? "与主图合计最多 " + number(limits.max_pictures) + " 张"
                                           : "最多 " + number(limits.max_pictures) + " 张";
}

// The items of one platform's summary line.
std::vector<std::string> platform_items(const PublishCheck& check, const PlatformLimits& limits,
                                        const PlatformCheck& platform) {
    std::vector<std::string> items;
    if (limits.takes_code) {
        const std::string chars = number(check.code_chars);
        if (platform.code_too_long) {
            items.push_back(span("bad", "代码 " + chars + " 字符，超过上限 " + number(limits.max_code_chars)));
        } else if (platform.code_too_short) {
            items.push_back(span("bad", "代码只有 " + chars + " 字符，至少要 " + number(limits.min_code_chars)));
        } else {
            items.push_back("代码 " + chars + " 字符（上限 " + number(limits.max_code_chars) + "）");
        }
        if (platform.scripts > 0) items.push_back(span("bad", number(platform.scripts) + " 处 script 标签会被去掉"));
        if (platform.links_dropped > 0) {
            items.push_back(span("warn", number(platform.links_dropped) + " 处 a 标签，部分店铺会去掉"));
        }
    } else {
        items.emplace_back("不收代码，按顺序上传图片");
    }
    if (limits.max_pictures > 0) {
        const std::string count = "共 " + number(check.pictures) + " 张图片";
        items.push_back(platform.too_many_pictures ? span("bad", count + "，超过" + count_limit_text(limits))
                                                   : count + "（" + count_limit_text(limits) + "）");
    }
    if (limits.limits_each_picture()) {
        const std::string rules = "（" + picture_rules(limits) + "）";
        if (platform.slices_refused > 0) {
            items.push_back(span("bad", number(platform.slices_refused) + " 张切片不符合") + rules);
        } else if (!check.slices.empty()) {
            items.push_back((check.slices_unchecked > 0 ? "检查过的 " + number(check.slices.size()) + " 张切片都符合"
                                                        : std::string("切片都符合")) +
                            rules);
        } else {
            items.push_back("切片未检查" + rules);
        }
    }
    if (check.shared_points() > 0) items.push_back(span("bad", "另有所有平台的 " + number(check.shared_points()) + " 项"));
    return items;
}

std::vector<std::string> shared_items(const PublishCheck& check) {
    std::vector<std::string> items;
    if (!check.local_pictures.empty()) {
        items.push_back(span("bad", number(check.local_pictures.size()) + " 张图片仍是本地地址，发布后不显示"));
    }
    if (!check.http_pictures.empty()) {
        items.push_back(span("bad", number(check.http_pictures.size()) + " 条 http 链接，https 页面会拦截或改写"));
    }
    if (!check.resized_copies.empty()) {
        items.push_back(span("bad", number(check.resized_copies.size()) + " 条链接指向 CDN 缩小或转码的副本"));
    }
    return items;
}

std::string summary_row(Mark mark, const std::string& name_html, const std::vector<std::string>& items) {
    return "<tr>" + mark_cell(mark) + "<th scope=\"row\">" + name_html + "</th><td>" + joined(items, kSeparator) +
           "</td></tr>\n";
}

std::string summary_table(const PublishCheck& check) {
    std::string out = "<table class=\"platforms\">\n";
    if (check.shared_points() > 0) out += summary_row(Mark::problem, "所有平台", shared_items(check));
    for (std::size_t p = 0; p < kPlatformCount; ++p) {
        const PlatformLimits& limits = platform_limits()[p];
        const PlatformCheck& platform = check.platforms[p];
        const Mark mark = platform.problems > 0 ? Mark::problem : platform.warnings > 0 ? Mark::warning : Mark::ok;
        const std::string name = escaped(limits.name) + "<small>" + (limits.takes_code ? "详情代码" : "图片详情") + "</small>";
        out += summary_row(mark, name, platform_items(check, limits, platform));
    }
    return out + "</table>\n";
}

std::string details(const std::string& summary, const std::string& body) {
    return "<details><summary>" + summary + "</summary>\n" + body + "</details>\n";
}

std::string tag_details(const PublishCheck& check) {
    const std::size_t tags = check.script_lines.size() + check.link_tag_lines.size();
    if (tags == 0) return {};
    std::string body = "<ul>\n";
    if (!check.script_lines.empty()) {
        body += "<li><code>&lt;script&gt;</code> " + number(check.script_lines.size()) + " 处，" +
                line_list(check.script_lines) + "：" +
                escaped(platform_names([](const PlatformLimits& l) { return l.takes_code && l.drops_scripts; })) +
                "会去掉，其中的代码不会运行</li>\n";
    }
    if (!check.link_tag_lines.empty()) {
        body += "<li><code>&lt;a&gt;</code> " + number(check.link_tag_lines.size()) + " 处，" +
                line_list(check.link_tag_lines) + "：" +
                escaped(platform_names([](const PlatformLimits& l) { return l.takes_code && l.may_drop_links; })) +
                "部分店铺会去掉，链接失效，图片保留</li>\n";
    }
    return details("会被去掉的标签（" + number(tags) + " 处）", body + "</ul>\n");
}

std::string picture_list_details(const std::string& summary, const std::vector<PictureAt>& pictures) {
    if (pictures.empty()) return {};
    std::string body = "<ul>\n";
    for (const PictureAt& picture : pictures) {
        body += "<li><code>" + escaped(picture.target) + "</code>（第 " + std::to_string(picture.line) + " 行）</li>\n";
    }
    return details(summary, body + "</ul>\n");
}

std::string copy_details(const PublishCheck& check) {
    if (check.resized_copies.empty()) return {};
    std::string body = "<ul>\n";
    for (const CopyAt& copy : check.resized_copies) {
        body += "<li><code>" + escaped(copy.link) + "</code>（第 " + std::to_string(copy.line) + " 行，" +
                escaped(copy.copy.cdn) + "）<br>原图：<code>" + escaped(copy.copy.original) + "</code></li>\n";
    }
    return details("指向缩小或转码副本的链接（" + number(check.resized_copies.size()) + " 条），页面会显示副本而不是上传的图片",
                   body + "</ul>\n");
}

std::string slice_cell(const PlatformLimits& limits, const SliceCheck& slice, const SliceVerdict& verdict) {
    std::vector<std::string> reasons;
    if (verdict.format_refused) {
        reasons.push_back(slice.header.read() ? "不收 " + format_name(slice.header.format) : "无法识别的图片");
    }
    if (verdict.too_many_bytes) reasons.push_back("超过 " + limit_text(limits.max_picture_bytes));
    if (verdict.too_narrow) reasons.push_back("宽不足 " + std::to_string(limits.min_width) + " px");
    if (verdict.too_wide) reasons.push_back("宽超过 " + std::to_string(limits.max_width) + " px");
    if (verdict.too_high) reasons.push_back("高超过 " + std::to_string(limits.max_height) + " px");
    if (verdict.past_count) reasons.push_back("第 " + std::to_string(slice.position) + " 张，超出 " + number(limits.max_pictures) + " 张");
    if (reasons.empty()) return "<td class=\"ok\">✓</td>";
    return "<td class=\"bad\">✗ " + joined(reasons, "，") + "</td>";
}

std::string slice_details(const PublishCheck& check) {
    if (check.slices.empty() && check.slices_unchecked == 0) return {};
    std::string body;
    std::size_t refused = 0;
    if (!check.slices.empty()) {
        body += "<table class=\"slices\">\n<tr><th>#</th><th>切片</th><th>格式</th><th>大小</th><th>宽×高</th>";
        for (const PlatformLimits& limits : platform_limits()) {
            if (limits.has_picture_limits()) body += "<th>" + escaped(limits.name) + "</th>";
        }
        body += "</tr>\n";
        std::size_t row = 0;
        for (const SliceCheck& slice : check.slices) {
            const PictureHeader& header = slice.header;
            body += "<tr><td class=\"number\">" + std::to_string(++row) + "</td><td><code>" + escaped(slice.src) +
                    "</code></td><td>" + (header.read() ? format_name(header.format) : "—") + "</td><td>" +
                    size_text(header.bytes) + "</td><td>" +
                    (header.read() ? std::to_string(header.width) + "×" + std::to_string(header.height) : "—") + "</td>";
            bool any_refused = false;
            for (std::size_t p = 0; p < kPlatformCount; ++p) {
                const PlatformLimits& limits = platform_limits()[p];
                if (!limits.has_picture_limits()) continue;
                body += slice_cell(limits, slice, slice.verdicts[p]);
                any_refused = any_refused || slice.verdicts[p].refused();
            }
            refused += any_refused ? 1 : 0;
            body += "</tr>\n";
        }
        body += "</table>\n";
    }
    if (check.slices_unchecked > 0) {
        body += "<p>另有 " + number(check.slices_unchecked) + " 张切片找不到本地文件或无法读取，未检查。</p>\n";
    }
    std::string summary = "切片与各平台的图片限制（" + number(check.slices.size()) + " 张";
    if (refused > 0) summary += "，" + span("bad", number(refused) + " 张有平台不收");
    if (check.slices_unchecked > 0) summary += "，" + number(check.slices_unchecked) + " 张未检查";
    return details(summary + "）", body);
}

std::string link_list_details(const PublishCheck& check) {
    if (check.picture_links.empty()) return {};
    std::string links;
    for (const Text& link : check.picture_links) links += escaped(link) + "\n";
    const std::size_t rows = std::min<std::size_t>(check.picture_links.size(), 12);
    return details("图片链接，按页面顺序（" + number(check.picture_links.size()) + " 条）：拼多多、抖音和手机详情按图片发布时复制",
                   "<textarea readonly rows=\"" + std::to_string(rows) + "\" wrap=\"off\" spellcheck=\"false\">" +
                       links + "</textarea>\n");
}

std::string unchecked_text(const PublishCheck& check) {
    return number(check.slices_unchecked) + " 张切片找不到本地文件，未检查";
}

}  // namespace

std::vector<SliceFacts> slice_facts(const ReplaceResult& result, const LocalSliceFinder& find_slice) {
    std::vector<SliceFacts> facts;
    const auto add = [&](const PictureAccount& picture) {
        const std::optional<LocalSlice> slice = find_slice ? find_slice(picture) : std::nullopt;
        facts.push_back({.src = picture.src, .link = picture.link, .header = slice ? slice->header : std::nullopt});
    };
    for (const PictureAccount& picture : result.pictures) add(picture);
    for (const PictureAccount& reference : result.references_left) add(reference);
    return facts;
}

std::string publish_section(const PublishCheck& check) {
    const std::size_t points = check.points();
    std::string out = "<section class=\"publish\">\n<h2>发布前检查：";
    out += points == 0 ? std::string("未发现问题") : span("bad", number(points) + " 项需注意");
    if (check.slices_unchecked > 0) out += "<small>（" + unchecked_text(check) + "）</small>";
    out += "</h2>\n" + summary_table(check);
    out += tag_details(check);
    out += picture_list_details("仍是本地地址的图片（" + number(check.local_pictures.size()) + " 张），发布后不显示",
                                check.local_pictures);
    out += picture_list_details("http 链接（" + number(check.http_pictures.size()) +
                                    " 条），https 页面会拦截或改写，请改用 https 链接",
                                check.http_pictures);
    out += copy_details(check);
    out += slice_details(check);
    out += link_list_details(check);
    return out + "</section>\n";
}

std::string_view publish_section_style() { return kStyle; }

Text publish_check_line(const PublishCheck& check) {
    const std::size_t points = check.points();
    std::string line = "发布前检查：" + (points == 0 ? std::string("未发现问题") : number(points) + " 项需注意") + "（";
    for (std::size_t p = 0; p < kPlatformCount; ++p) {
        if (p > 0) line += "，";
        line += std::string(platform_limits()[p].name) + " " + std::string(mark_glyph(check.platforms[p]));
    }
    line += "）";
    // "No problem" is no word on the slices nobody looked at.
    if (check.slices_unchecked > 0) line += "，" + unchecked_text(check);
    return text_from_utf8(line);
}

}  // namespace kelvane
