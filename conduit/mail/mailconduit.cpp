// The mail conduit's object: its names and the hooks of the mail passes.
#include "mailconduit.h"

#include "sync/resources.h"

#include <cstring>

CPendrelMailLink::~CPendrelMailLink() = default;

CPendrelMailConduit::CPendrelMailConduit(std::uint8_t* syncProperties)
    : CPendrelConduit(syncProperties, 24000, "PendrelMailSync")
{
    m_Link = new CPendrelMailLink;
}

CPendrelMailConduit::~CPendrelMailConduit() = default;

std::string CPendrelMailConduit::GetPalmDBName() { return "MailDB"; }

void CPendrelMailConduit::GetConduitDisplayName(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const std::string name = ResourceText(res::kConduitName);
    std::strncpy(buffer, name.c_str(), static_cast<std::size_t>(size) - 1);
    buffer[size - 1] = '\0';
}

// Mail folders to the handheld: the pass comes with the mail record converters.
void CPendrelMailConduit::PendrelToPalm() {}

CPendrelConduit* CreateMailConduit(std::uint8_t* syncProperties)
{
    g_CurrentConduit = new CPendrelMailConduit(syncProperties);
    return g_CurrentConduit;
}
