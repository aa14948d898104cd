#pragma once
// What the window lets the page be and do: where it may come from, and the
// Content-Security-Policy sent with every file of it.
#include <string_view>

namespace velisk::gtk {

// Everything the page is made of is served under this prefix.
inline constexpr std::string_view kPageOrigin = "app://localhost/";

// No inline script or style, no connections, no frames, no forms: the page
// runs its one bundled script and talks to the program through the bridge only.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// True for an address of the page's own origin: the app:// scheme serves
// nothing else.
constexpr bool is_page_uri(std::string_view uri) { return uri.starts_with(kPageOrigin); }

// True for an address the window may show as its document: one of the page's
// own HTML files, with no query (a fragment may follow). Every other address,
// a missing file or a script or style sheet of the page included, is refused
// as a navigation.
bool is_page_document(std::string_view uri);

}  // namespace velisk::gtk
