#pragma once
// Picture links that point at a copy a picture CDN made on the fly, resized
// or re-encoded, rather than at the uploaded picture, recognised by the CDNs'
// own link forms:
//   alicdn.com, taobaocdn.com   …jpg_790x10000.jpg  …jpg_.webp  …jpg_q90.jpg  ….750x750.jpg
//   360buyimg.com (JD)          /n0/ to /n12/ presets, s750x1000_jfs, …jpg!q70, …jpg.avif, …jpg.webp
//   any host                    ?imageMogr2/… and ?imageView2/… (Pinduoduo), ~tplv-… (Douyin)
// The JD forms and the Alibaba ones are looked for only on those CDNs' hosts,
// where no uploaded picture is named that way.

#include <optional>
#include <string_view>

#include "text/text.h"

namespace kelvane {

struct ResizedCopy {
    std::string_view cdn = {};  // whose form it is, as users name the platform: "淘宝/天猫", "京东", "拼多多", "抖音"
    Text original = {};         // the link with the CDN's resizing taken off: the uploaded picture
};

// The copy `link` names; none when it names the uploaded picture itself, in
// no form known here, or is no http(s) link.
std::optional<ResizedCopy> resized_copy(const Text& link);

}  // namespace kelvane
