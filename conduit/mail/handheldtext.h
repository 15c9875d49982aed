// Texts crossing the handheld boundary: the handheld's mail records hold Windows-1252, the
// conduit's images hold the platform's text (UTF-8, or Latin-1 when the platform says so).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The platform text of `size` handheld bytes. A byte that Windows-1252 leaves undefined becomes
// U+FFFD (a "?" on a Latin-1 platform).
std::string HandheldToPlatform(const char* bytes, std::size_t size);
// The handheld bytes of a platform text. A character the handheld's set lacks (or a byte that
// is no valid character) becomes "?"; *replaced (when given) says whether one did.
std::string PlatformToHandheld(const char* text, std::size_t size, bool* replaced = nullptr);
// The platform text as it comes back from the handheld: PlatformToHandheld, then back.
std::string HandheldRoundTrip(const char* text);
// The platform text cut into its characters, as PlatformToHandheld takes them: each is one byte
// on the handheld.
std::vector<std::string> PlatformCharacters(const char* text);
