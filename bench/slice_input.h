#pragma once
// Slice code and link lists shaped like real pastes, for the benchmarks.

#include <cstddef>
#include <string>

#include "text/encoding.h"
#include "text/text.h"

namespace kelvane::bench {

// "01", "02", ... "1000" (at least two digits, as slicing tools number them),
// or zero-padded to `width` digits when width is given.
inline std::string picture_number(int i, int width = 2) {
    std::string digits = std::to_string(i);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

// One row per picture and nothing else: about 80 bytes per tag.
inline Text compact_slice_code(int pictures) {
    std::string code = "<table id=\"__01\" width=\"750\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r\n";
    for (int i = 1; i <= pictures; ++i) {
        code += "<tr><td><img src=\"images/page_" + picture_number(i) +
                ".jpg\" width=\"750\" height=\"120\" alt=\"\"></td></tr>\r\n";
    }
    return Text(code + "</table>");
}

// A product page: each picture's row is followed by styled description text
// mixing Chinese (double-byte) and ASCII, about 1 KB per picture in all.
inline Text detailed_slice_code(int pictures, int width) {
    const std::string description =
        "\t<tr>\r\n\t\t<td style=\"padding:8px 24px;font-size:14px;line-height:24px;color:#333333;"
        "font-family:'Microsoft YaHei',Arial,sans-serif;\">\r\n"
        "\t\t\t<p style=\"margin:0 0 6px 0;\">产品参数：面料 100% 棉，克重 220g/m²，尺码 S/M/L/XL/XXL，"
        "颜色以实物为准。洗涤说明：30°C 以下水温手洗，不可漂白，阴凉处晾干。</p>\r\n"
        "\t\t\t<p style=\"margin:0 0 6px 0;\">温馨提示：由于拍摄光线及显示器不同，图片颜色可能与实物略有差异，"
        "请以收到的商品为准。<a href=\"https://shop.example.com/item.htm?id=600000000000\" "
        "target=\"_blank\">查看更多</a></p>\r\n"
        "\t\t\t<p style=\"margin:0;\">SIZE GUIDE: measure your chest and waist, then pick the size "
        "in the table above; between two sizes, take the larger one.</p>\r\n"
        "\t\t\t<p style=\"margin:6px 0 0 0;color:#999999;\">本店所有商品均为实物拍摄，支持七天无理由退换货，"
        "质量问题运费由本店承担。</p>\r\n"
        "\t\t</td>\r\n\t</tr>\r\n";
    std::string code =
        "<table id=\"__01\" width=\"750\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
        "style=\"margin:0 auto;\">\r\n";
    for (int i = 1; i <= pictures; ++i) {
        const std::string n = picture_number(i, width);
        code += "\t<tr>\r\n\t\t<td colspan=\"3\"><img src=\"images/page_" + n +
                ".jpg\" width=\"750\" height=\"" + std::to_string(300 + i % 500) +
                "\" border=\"0\" alt=\"详情页 第" + n + "张\" style=\"display:block;\"></td>\r\n\t</tr>\r\n";
        code += description;
    }
    return text_from_utf8(code + "</table>");
}

// `pictures` links, one a line, no line break after the last.
inline Text link_list(int pictures, int width = 2) {
    std::string links;
    for (int i = 1; i <= pictures; ++i) {
        if (i > 1) links += "\r\n";
        links += "https://img.example.com/imgextra/i4/2200700000000/O1CN01page" + picture_number(i, width) +
                 "_!!2200700000000.jpg";
    }
    return Text(links);
}

}  // namespace kelvane::bench
