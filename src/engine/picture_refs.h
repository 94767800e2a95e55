#pragma once
// Reads where slice code makes a browser load a picture, as a browser reads
// the page: the src of every img element and each candidate of its srcset,
// each candidate of <source srcset>, <input type="image" src>, the background
// attribute of any element, <video poster>, SVG <image href> (or xlink:href),
// <a href> and <area href> naming a picture file, and CSS url(...) in style
// attributes and <style> elements. Tag and attribute names in any letter
// case, attributes in any order, values in double quotes, single quotes or
// none. What a browser reads as text is no markup: comments (and the bogus
// comments "</" opens when no letter follows it), and the content of script,
// textarea, title, xmp, iframe, noembed, noframes, noscript and plaintext; a
// style element's content is read as CSS for its url()s, CSS comments,
// strings and @font-face rules skipped.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/pixel_size.h"
#include "text/text.h"

namespace kelvane {

enum class PictureRefKind {
    img_src,         // <img src>, local or not
    img_srcset,      // one candidate of <img srcset>
    source_srcset,   // one candidate of <source srcset>
    image_input,     // <input type="image" src>
    background,      // the background attribute of any element
    video_poster,    // <video poster>
    svg_image,       // <image href> or <image xlink:href>
    linked_picture,  // <a href> or <area href> whose target is a picture file
    css_url,         // url(...) in a style attribute or a <style> element
};

// One reference to a picture: its value, where it stands in the code.
struct PictureRef {
    std::size_t begin = 0;  // byte offset of the value's first byte
    std::size_t end = 0;    // byte offset just past the value
    Text value;             // as written; never empty
    // What a browser requests: in attribute values the character references
    // decoded ("a&amp;b.jpg": a&b.jpg); the value itself in a style element.
    // In CSS its escapes are decoded too ("a\(1\).jpg": a(1).jpg).
    Text target;
    PictureRefKind kind = PictureRefKind::img_src;
    // An img src: the width and height its tag gives the picture in pixels,
    // each from a CSS declaration of its style, else from its attribute;
    // nothing unless both are given in pixels.
    std::optional<DeclaredSize> declared = {};
    bool css_quoted = false;  // a css_url written in quotes: url("…") or url('…')
};

// Every picture reference, in document order. An img element with several
// src attributes counts the first, as browsers do. The kinds other than
// img_src count only local files: not data: URIs, "#fragment"s, URLs with a
// scheme or starting with "//", nor url()s naming fonts or style sheets; their
// value has no white space around it. A srcset candidate is its URL alone,
// its descriptor ("2x", "750w") left out.
std::vector<PictureRef> find_picture_refs(const Text& code);

// As find_picture_refs, and also the references of the other kinds whose
// value is a picture link (is_picture_link): what smart mode leaves as it is.
std::vector<PictureRef> find_all_picture_refs(const Text& code);

// The img srcs alone, as find_picture_refs gives them.
std::vector<PictureRef> find_img_srcs(const Text& code);

// The offset of the "<" of every start tag named `lower_name` (given in lower
// case), in document order, read as the functions above read the code: none
// in comments or in the content of text elements.
std::vector<std::size_t> find_start_tags(const Text& code, std::string_view lower_name);

// True when `target` names a local file: not empty, no URL, no "#fragment".
bool is_local_target(const Text& target);

// True when `value` (white space around it trimmed) is already a link to a
// picture on the web: it starts with "http:", "https:" or "//", in any case.
// A data: URI is no link to count, though no local file either.
bool is_picture_link(std::string_view value);

// `link` written as the value of a CSS url(), so that CSS reads it back as
// that link and nothing in it ends the url(), the string, the rule, or the
// attribute or element it stands in: "\", quotes, "<", ">", blanks and
// control characters escaped (quotes, angle brackets, blanks and controls as
// six hex digits, which hold no blank or quote), and in an unquoted url()
// also "(" and ")" ("海报%20(1).jpg": 海报%20\(1\).jpg).
Text css_url_value(const Text& link, bool quoted);

// The code with the value of refs[i] replaced by values[i] where that is set;
// a css_url's value written by css_url_value. Everything else stays byte for
// byte. `refs` in document order, as the functions above give them.
Text replace_picture_refs(const Text& code, const std::vector<PictureRef>& refs,
                          const std::vector<std::optional<Text>>& values);

}  // namespace kelvane
