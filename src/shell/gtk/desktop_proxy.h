#pragma once
// The desktop's proxy settings through GIO: its default resolver follows
// GNOME's settings in a GNOME session and the environment (libproxy)
// elsewhere.
#include "platform/proxy_lookup.h"

namespace velisk::gtk {

// Asks GIO's default proxy resolver, blocking the calling worker thread while
// it answers (a PAC script may be fetched and run meanwhile).
platform::ProxyLookup desktop_proxy_lookup();

}  // namespace velisk::gtk
