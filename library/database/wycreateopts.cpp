// The options of creating databases: three flag words, the local encryption and a size limit,
// in the form the engine's create and copy calls take them.
#include "wydbint.h"
#include "wycreateopts.h"

namespace {

// Copy flags.
constexpr std::uint32_t kNoACL = 0x0010;
constexpr std::uint32_t kNoFTIndex = 0x0020;
// Covers the bits of all three levels: 0x40 | 0x80 | 0x100 = 0x1C0.
constexpr std::uint32_t kEncryptionMask = 0x01C0;
constexpr std::uint32_t kPreserveModified = 0x0200;
// Create flags.
constexpr std::uint16_t kCreateEncrypt = 0x0001;
constexpr std::uint16_t kCreateSizeLimit = 0x0004;
// Option flags, read by the session.
constexpr std::uint16_t kOverwrite = 0x0001;
constexpr std::uint16_t kDesignOnly = 0x0002;
constexpr std::uint16_t kInheritDesign = 0x0004;

// In megabytes. 4096 MB is 2^32 bytes, one more than 32 bits can hold, which is why
// GetSizeLimitInBytes has to cap its result.
constexpr unsigned long kMaxSizeLimit = 4096;

// The word and the bits have separate types so that one template serves both the 16-bit and 32-bit
// flag words. The casts narrow the promoted result back to the word.
template <class Word, class Bits>
void setBits(Word* word, Bits bits, bool on) {
    if (on)
        *word = static_cast<Word>(*word | bits);
    else
        *word = static_cast<Word>(*word & ~bits);
}

}  // namespace

// By default the ACL is copied, since kNoACL is clear, the design is inherited, and no full-text
// index is made.
WYCreateDatabaseOptions::WYCreateDatabaseOptions()
    : CopyFlags(kNoFTIndex), CreateFlags(0), OptionFlags(kInheritDesign), Encryption(0), SizeLimit(0) {}

WYCreateDatabaseOptions::WYCreateDatabaseOptions(const WYCreateDatabaseOptions& other) : WYPendrelClass(other) {
    Copy(other);
}

WYCreateDatabaseOptions& WYCreateDatabaseOptions::operator=(const WYCreateDatabaseOptions& other) {
    if (this == &other) return *this;
    WYPendrelClass::operator=(other);
    Copy(other);
    return *this;
}

WYCreateDatabaseOptions::~WYCreateDatabaseOptions() = default;

WYCLASSID WYCreateDatabaseOptions::GetClassID() const { return WYCLASSID_WYCREATEDATABASEOPTIONS; }

// Shared by the copy constructor and the assignment, so a new field has to be added here to be
// copied by either.
void WYCreateDatabaseOptions::Copy(const WYCreateDatabaseOptions& other) {
    CopyFlags = other.CopyFlags;
    CreateFlags = other.CreateFlags;
    OptionFlags = other.OptionFlags;
    Encryption = other.Encryption;
    SizeLimit = other.SizeLimit;
}

int WYCreateDatabaseOptions::GetCopyACL() const { return (CopyFlags & kNoACL) ? 0 : 1; }
int WYCreateDatabaseOptions::GetCreateFTIndex() const { return (CopyFlags & kNoFTIndex) ? 0 : 1; }
int WYCreateDatabaseOptions::GetPreserveNoteModifiedTime() const { return (CopyFlags & kPreserveModified) ? 1 : 0; }
int WYCreateDatabaseOptions::GetOverwriteExistingFile() const { return (OptionFlags & kOverwrite) ? 1 : 0; }
int WYCreateDatabaseOptions::GetCopyDesignOnly() const { return (OptionFlags & kDesignOnly) ? 1 : 0; }
int WYCreateDatabaseOptions::GetInheritDesign() const { return (OptionFlags & kInheritDesign) ? 1 : 0; }

// The engine's bit means "do not", so a flag of 0 sets it. The index setter below works the same
// way.
void WYCreateDatabaseOptions::SetCopyACL(int flag) { setBits(&CopyFlags, kNoACL, flag == 0); }
void WYCreateDatabaseOptions::SetCreateFTIndex(int flag) { setBits(&CopyFlags, kNoFTIndex, flag == 0); }
void WYCreateDatabaseOptions::SetPreserveNoteModifiedTime(int flag) {
    setBits(&CopyFlags, kPreserveModified, flag != 0);
}
void WYCreateDatabaseOptions::SetOverwriteExistingFile(int flag) { setBits(&OptionFlags, kOverwrite, flag != 0); }
void WYCreateDatabaseOptions::SetCopyDesignOnly(int flag) { setBits(&OptionFlags, kDesignOnly, flag != 0); }
void WYCreateDatabaseOptions::SetInheritDesign(int flag) { setBits(&OptionFlags, kInheritDesign, flag != 0); }

WYLOCALENCRYPTION WYCreateDatabaseOptions::GetLocalEncryption() const {
    return static_cast<WYLOCALENCRYPTION>(Encryption);
}

unsigned long WYCreateDatabaseOptions::SetLocalEncryption(WYLOCALENCRYPTION encryption) {
    // Levels 1, 2 and 3 are the copy-flag bits 0x40, 0x80 and 0x100.
    const auto level = static_cast<std::int32_t>(encryption);
    // Checked before anything is changed, so a rejected level leaves the former encryption in
    // place.
    if (level < 0 || level > 3) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The old level must go first: changing from 1 to 2 by adding bits alone would leave 0x40 |
    // 0x80 = 0xC0.
    CopyFlags &= ~kEncryptionMask;
    if (level == 0) {
        CreateFlags = static_cast<std::uint16_t>(CreateFlags & ~kCreateEncrypt);
    } else {
        CreateFlags = static_cast<std::uint16_t>(CreateFlags | kCreateEncrypt);
        // Level 3 shifts 0x40 by two places to 0x100. Level 0 must not get here, as its shift
        // count would be negative.
        CopyFlags |= 0x0040u << (level - 1);
    }
    Encryption = static_cast<std::uint8_t>(level);
    return 0;
}

unsigned long WYCreateDatabaseOptions::GetSizeLimitInMB() const { return SizeLimit; }

unsigned long WYCreateDatabaseOptions::SetSizeLimitInMB(unsigned long megabytes) {
    if (megabytes > kMaxSizeLimit) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    // Zero means no limit: it clears the create flag instead of asking the engine for a size of 0.
    setBits(&CreateFlags, kCreateSizeLimit, megabytes != 0);
    SizeLimit = static_cast<std::uint32_t>(megabytes);
    return 0;
}

unsigned long WYCreateDatabaseOptions::GetSizeLimitInBytes() const {
    // Widened before the shift, because 4096 << 20 needs 33 bits. That limit is returned as
    // 0xFFFFFFFF, while 4095 fits as 0xFFF00000.
    const std::uint64_t bytes = static_cast<std::uint64_t>(SizeLimit) << 20;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFUL : static_cast<unsigned long>(bytes);
}
