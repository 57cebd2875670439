/*
 * Walks the system's interface list and answers yes at the first active entry with a routable
 * address; one overload fetches and frees the list, the other only reads it.
 */
#include "platform/Network.h"

#include <cstdint>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace platform {
namespace {

bool isRoutable(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        const std::uint32_t ip = ntohl(in->sin_addr.s_addr);
        const bool unset = ip == 0;
        const bool linkLocal = (ip >> 16) == 0xA9FE; // 169.254/16: no address was handed out
        return !unset && !linkLocal;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) &&
               !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
    }
    return false;
}

} // namespace

bool hasUsableNetworkInterface(const ifaddrs* interfaces)
{
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        const bool active = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
        // An entry may have a null address, so that test must precede isRoutable, which
        // dereferences it.
        if (active && i->ifa_addr && isRoutable(i->ifa_addr))
            return true;
    }
    return false;
}

bool hasUsableNetworkInterface()
{
    ifaddrs* interfaces = nullptr;
    // A failed query counts as no network, and leaves no list to free.
    if (::getifaddrs(&interfaces) != 0)
        return false;
    const bool usable = hasUsableNetworkInterface(interfaces);
    ::freeifaddrs(interfaces);
    return usable;
}

} // namespace platform
