// Conversion between the handheld's Windows-1252 and the platform's text through iconv.
#include "handheldtext.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <vector>

namespace {

const char* const kHandheldCharset = "WINDOWS-1252";

const char* PlatformCharset()
{
    const char* platform = std::getenv("PENDREL_PLATFORM_CHARSET");
    return platform && std::strcmp(platform, "latin1") == 0 ? "ISO-8859-1" : "UTF-8";
}

bool PlatformIsUtf8() { return std::strcmp(PlatformCharset(), "UTF-8") == 0; }

// Converters kept once opened: opening one loads and sets up the character set modules, which
// costs far more than converting a record's few fields. A converter is taken out for one
// conversion and given back, so that two threads never share one; those left are closed when
// the module is unloaded.
class Converters {
public:
    ~Converters()
    {
        for (const Idle& idle : idle_)
            iconv_close(idle.cd);
    }
    // A converter from `from` to `to` in its initial state, or (iconv_t)-1.
    iconv_t Take(const char* from, const char* to)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = idle_.begin(); it != idle_.end(); ++it) {
                if (std::strcmp(it->from, from) == 0 && std::strcmp(it->to, to) == 0) {
                    const iconv_t cd = it->cd;
                    idle_.erase(it);
                    iconv(cd, nullptr, nullptr, nullptr, nullptr);
                    return cd;
                }
            }
        }
        return iconv_open(to, from);
    }
    // `from` and `to` are the constant names Take was given.
    void Give(const char* from, const char* to, iconv_t cd)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back({from, to, cd});
    }

private:
    struct Idle {
        const char* from;
        const char* to;
        iconv_t cd;
    };
    std::mutex mutex_;
    std::vector<Idle> idle_;
};

Converters& TheConverters()
{
    static Converters converters;
    return converters;
}

// Converts with iconv; an input sequence it cannot take is skipped (`skip` answers how many
// bytes) and `replacement` written in its place.
std::string Convert(const char* from, const char* to, const char* input, std::size_t size,
                    std::size_t (*skip)(const char*, std::size_t), const std::string& replacement, bool* replaced)
{
    if (replaced)
        *replaced = false;
    std::string result;
    iconv_t cd = TheConverters().Take(from, to);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the converter the bytes pass as they are: nothing is lost.
        return std::string(input, size);
    }
    char* in = const_cast<char*>(input);
    std::size_t inLeft = size;
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
        result.append(buffer, sizeof buffer - outLeft);
        if (done != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: a sequence the other set cannot hold, or one cut short.
        const std::size_t n = skip(in, inLeft);
        in += n;
        inLeft -= n;
        result += replacement;
        if (replaced)
            *replaced = true;
    }
    TheConverters().Give(from, to, cd);
    return result;
}

std::size_t SkipByte(const char*, std::size_t) { return 1; }

// One UTF-8 character (a byte that starts none counts as one).
std::size_t SkipUtf8Character(const char* text, std::size_t left)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (n > left)
        n = left;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return i;
    return n;
}

}  // namespace

std::string HandheldToPlatform(const char* bytes, std::size_t size)
{
    return Convert(kHandheldCharset, PlatformCharset(), bytes, size, &SkipByte, PlatformIsUtf8() ? "\xEF\xBF\xBD" : "?",
                   nullptr);
}

std::string PlatformToHandheld(const char* text, std::size_t size, bool* replaced)
{
    return Convert(PlatformCharset(), kHandheldCharset, text, size, PlatformIsUtf8() ? &SkipUtf8Character : &SkipByte,
                   "?", replaced);
}

std::string HandheldRoundTrip(const char* text)
{
    const std::string handheld = PlatformToHandheld(text, std::strlen(text));
    return HandheldToPlatform(handheld.data(), handheld.size());
}

std::vector<std::string> PlatformCharacters(const char* text)
{
    std::vector<std::string> characters;
    const std::size_t length = std::strlen(text);
    const bool utf8 = PlatformIsUtf8();
    for (std::size_t at = 0; at < length;) {
        const std::size_t n = utf8 ? SkipUtf8Character(text + at, length - at) : 1;
        characters.emplace_back(text + at, n);
        at += n;
    }
    return characters;
}
