#pragma once
// The texts through which both modes read the link list.

namespace kelvane {

inline constexpr const char* kLineBreak = "\r\n";

// A link list holds at least one of these, exact case.
inline constexpr const char* kLinkSchemeHttp = "http:";
inline constexpr const char* kLinkSchemeHttps = "https:";

}  // namespace kelvane
