// The conduit's exported entry points, as the HotSync driver finds them by name.
#include <cstdint>

extern "C" {

std::int32_t OpenConduit(void* /*progress*/, void* /*syncProperties*/) { return 0; }

std::int32_t GetConduitName(char* buffer, std::uint16_t size)
{
    if (buffer && size)
        buffer[0] = '\0';
    return 0;
}

std::uint32_t GetConduitVersion() { return 0x101; }

std::int32_t ConfigureConduit(void* /*preferences*/) { return 0; }

std::uint16_t _SignalBusy(std::uint16_t /*state*/) { return 0; }
}
