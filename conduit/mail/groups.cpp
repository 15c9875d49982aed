// Recipient group expansion through the engine's name lookup in the directory's "Groups".
#include "groups.h"

#include "sync/exceptions.h"
#include "sync/record.h"
#include "sync/resources.h"

#include "npendrel.h"
#include "npendrel_lookup.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

constexpr UINT kLookupFailedText = 4136;

void FreeLookupResult(MEMHANDLE result)
{
    EngMemUnlock(result);
    EngMemFree(result);
}

// The names one after the other, each with its zero byte, as the lookup takes them.
std::string NameBuffer(const std::vector<std::string>& names)
{
    std::string buffer;
    for (const std::string& name : names) {
        buffer += name;
        buffer += '\0';
    }
    return buffer;
}

// One pass: members of the groups go to `result`, names that are no groups to `kept`.
void ExpandPass(const std::vector<std::string>& names, const std::string& separator, const char* server,
                std::string* result, std::string* kept, const std::string& source, CBriscaRecord* record)
{
    const std::string buffer = NameBuffer(names);
    MEMHANDLE lookup = NULLHANDLE;
    const STATUS status = NAMELookup(server, 0, 1, "Groups", static_cast<WORD>(names.size()), buffer.data(), 1,
                                     "members", &lookup);
    if (status != NOERROR) {
        const bool noDirectory = (status & 0x3FFF) == ERR_NAME_NO_DIRECTORY;
        if (noDirectory)
            *result = source;
        throw CPendrelCAPIException(noDirectory ? 0 : 1, std::string(), record ? record->GetDescription() : std::string(),
                                    "::ResolveGroupNames", 4, static_cast<std::uint16_t>(status), "NAMELookup",
                                    ResourceText(kLookupFailedText));
    }
    void* locked = EngMemLock(lookup);
    void* entry = nullptr;
    for (const std::string& name : names) {
        WORD matches = 0;
        entry = locked ? EngNameLookupNextName(locked, entry, &matches) : nullptr;
        if (!entry)
            break;
        if (matches == 0) {
            *kept += name + separator;
            continue;
        }
        void* match = nullptr;
        for (WORD m = 0; m < matches; ++m) {
            match = EngNameLookupNextMatch(locked, entry, match);
            if (!match)
                break;
            WORD type = 0;
            WORD size = 0;
            if (!EngNameLookupFindItem(match, 0, &type, &size) || size <= 2)
                continue;
            std::vector<char> text(static_cast<std::size_t>(size) + 1);
            for (WORD index = 0;; ++index) {
                const STATUS got = EngNameLookupGetText(match, 0, index, text.data(), static_cast<WORD>(text.size()));
                if (got == NOERROR) {
                    *result += std::string(text.data()) + separator;
                    continue;
                }
                if ((got & 0x3FFF) == ERR_NAME_NO_MORE_VALUES)
                    break;
                FreeLookupResult(lookup);
                throw CBriscaInternalException(0, std::string(), std::string(), "No error", "", 0, 0);
            }
        }
    }
    FreeLookupResult(lookup);
}

} // namespace

std::vector<std::string> SplitNameList(const std::string& names, const std::string& separator)
{
    std::vector<std::string> out;
    std::size_t position = 0;
    while (position < names.size()) {
        std::size_t found = separator.empty() ? std::string::npos : names.find(separator, position);
        if (found == std::string::npos)
            found = names.size();
        out.push_back(names.substr(position, found - position));
        position = found + (separator.empty() ? 1 : separator.size());
    }
    return out;
}

void ResolveGroupNames(const WYString& names, const WYString& separator, const char* server, int maxPasses,
                       WYString* result, CBriscaRecord* record)
{
    const std::string given = static_cast<const char*>(names);
    const std::string sep = static_cast<const char*>(separator);
    std::string expanded;
    std::string kept;
    // Every name met so far: each is looked up once and kept once, so that a group that lists
    // itself, or groups that list each other, add nothing again, whatever the nesting.
    std::set<std::string> seen;
    auto unseen = [&](const std::string& source) {
        std::vector<std::string> fresh;
        for (std::string& name : SplitNameList(source, sep))
            if (seen.insert(name).second)
                fresh.push_back(std::move(name));
        return fresh;
    };
    bool failed = false;
    try {
        for (int pass = 0; pass < maxPasses; ++pass) {
            const std::vector<std::string> list = unseen(pass == 0 ? given : expanded);
            expanded.clear();
            if (list.empty())
                break;
            std::string source;
            for (const std::string& name : list)
                source += name + sep;
            ExpandPass(list, sep, server ? server : "", &expanded, &kept, source, record);
        }
    } catch (CBriscaException& failure) {
        failure.AddTrace("::ResolveGroupNames", 10);
        if (failure.m_Fatal)
            throw;
        failure.ReportToLog();
        failed = true;
    }
    // The names the passes did not look up come first, each once: after a failure the pass's
    // names as they stood (a directory that cannot be looked up leaves them as given), else the
    // members the passes did not reach, none met before.
    std::string text;
    if (failed)
        seen.clear();
    for (const std::string& name : unseen(expanded))
        text += name + sep;
    text += kept;
    if (text.size() > sep.size() && !sep.empty() && text.compare(text.size() - sep.size(), sep.size(), sep) == 0)
        text.erase(text.size() - sep.size());
    *result = text.c_str();
}
