// Whether the machine has a usable network interface, decided over interface lists.
#include "platform/Network.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <vector>

namespace {

// One interface as getifaddrs describes it: flags and an address (none when null).
struct Interface {
    unsigned flags;
    const char* address;
};

// The linked list getifaddrs would return for the given interfaces.
class InterfaceList {
public:
    // The slots get their final number here and the vector is not resized afterwards. Entries
    // point at each other and at addresses inside their own slot, so a reallocation would leave
    // those pointers dangling.
    explicit InterfaceList(const std::vector<Interface>& interfaces) : _slots(interfaces.size())
    {
        for (size_t i = 0; i < interfaces.size(); ++i) {
            Slot& slot = _slots[i];
            // Every entry has the same name, so an expected result cannot hinge on it. The cast is
            // there because ifa_name is a plain char pointer; the literal must not be written to.
            slot.entry.ifa_name = const_cast<char*>("test0");
            slot.entry.ifa_flags = interfaces[i].flags;
            slot.entry.ifa_next = i + 1 < _slots.size() ? &_slots[i + 1].entry : nullptr;
            const char* address = interfaces[i].address;
            // inet_pton returns 1 only for text it could parse. "fe80::1" fails as IPv4 and goes
            // on to the IPv6 branch; a null address passes both branches and leaves ifa_addr null.
            if (address && inet_pton(AF_INET, address, &slot.v4.sin_addr) == 1) {
                slot.v4.sin_family = AF_INET;
                slot.entry.ifa_addr = reinterpret_cast<sockaddr*>(&slot.v4);
            } else if (address && inet_pton(AF_INET6, address, &slot.v6.sin6_addr) == 1) {
                slot.v6.sin6_family = AF_INET6;
                slot.entry.ifa_addr = reinterpret_cast<sockaddr*>(&slot.v6);
            }
        }
    }
    // The pointer leads into this object and is valid only as long as the object lives.
    const ifaddrs* head() const { return _slots.empty() ? nullptr : &_slots.front().entry; }

private:
    struct Slot {
        ifaddrs entry{};
        sockaddr_in v4{};
        sockaddr_in6 v6{};
    };
    std::vector<Slot> _slots;
};

constexpr unsigned UP = IFF_UP | IFF_RUNNING;

} // namespace

TEST(Network, UsableInterfaceReadsTheInterfaceList)
{
    constexpr unsigned LOOPBACK = UP | IFF_LOOPBACK;
    struct Case {
        std::vector<Interface> interfaces;
        bool usable;
        const char* why;
    };
    const Case cases[] = {
        {{}, false, "no interfaces at all"},
        {{{LOOPBACK, "127.0.0.1"}, {LOOPBACK, "::1"}}, false, "loopback only"},
        {{{LOOPBACK, "127.0.0.1"}, {UP, "192.168.1.20"}}, true, "a wired or wireless interface with an IPv4 address"},
        {{{IFF_UP, "192.168.1.20"}}, false, "up but without a carrier"},
        {{{0, "192.168.1.20"}}, false, "switched off"},
        {{{UP, nullptr}}, false, "up without an address"},
        {{{UP, "169.254.10.1"}}, false, "a self-assigned link-local address: no network handed one out"},
        {{{UP, "fe80::1"}}, false, "IPv6 link-local only"},
        {{{UP, "fe80::1"}, {UP, "2001:db8::5"}}, true, "a global IPv6 address"},
    };
    // The temporary list lives until the end of the full expression, so head() stays valid during
    // the call.
    for (const Case& c : cases)
        EXPECT_EQ(platform::hasUsableNetworkInterface(InterfaceList(c.interfaces).head()), c.usable)
            << c.why;
}
