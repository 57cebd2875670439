#pragma once

struct ifaddrs;

namespace platform {

// True when a network interface other than loopback is up and running with an address a
// network handed out (not a self-assigned link-local one). Never waits and sends nothing.
bool hasUsableNetworkInterface();

// The decision behind it, over an interface list as getifaddrs gives it.
bool hasUsableNetworkInterface(const ifaddrs* interfaces);

} // namespace platform
