#pragma once
// The markers through which both modes walk the img tags of the slice code.

namespace kelvane {

// Counted without regard to case, searched with exact case.
inline constexpr const char* kTagStart = "img src=";
// A src is what lies between these two, the front searched with exact case.
inline constexpr const char* kSrcFront = "img src=\"";
inline constexpr const char* kSrcBack = "\"";
// Bytes of kSrcFront plus kSrcBack around a src: the next search starts at
// b + length(src) + kSrcFrame, just after the closing quote.
inline constexpr int kSrcFrame = 10;

inline constexpr const char* kLineBreak = "\r\n";

// Present in every slice code (its first picture).
inline constexpr const char* kFirstPictureNumber = "01.";
// A link list holds at least one of these, exact case.
inline constexpr const char* kLinkSchemeHttp = "http:";
inline constexpr const char* kLinkSchemeHttps = "https:";

}  // namespace kelvane
