// Registration options: the validating setters, the mail-database flags that exclude each
// other, the client type kept in two bits, and copies.
#include "wysessionint.h"
#include "wyregopts.h"

namespace {
// The two mail-database setters keep this bit and kMailDatabaseAdminp from being on together.
constexpr std::uint16_t kMailDatabase = 0x0004;
constexpr std::uint16_t kClientType2 = 0x0080;
// With kClientType2 this gives three states: this bit alone, kClientType2 alone, or neither.
constexpr std::uint16_t kClientType0 = 0x0100;
constexpr std::uint16_t kMailDatabaseAdminp = 0x0800;
constexpr unsigned long kMaxMinPasswordLength = 31;
}  // namespace

WYRegistrationOptions::WYRegistrationOptions() = default;

WYRegistrationOptions::WYRegistrationOptions(const WYRegistrationOptions& other) : WYPendrelClass(other) {
    CopyData(other);
}

WYRegistrationOptions& WYRegistrationOptions::operator=(const WYRegistrationOptions& other) {
    if (this != &other) {
        WYPendrelClass::operator=(other);
        CopyData(other);
    }
    return *this;
}

WYRegistrationOptions::~WYRegistrationOptions() = default;

WYCLASSID WYRegistrationOptions::GetClassID() const { return WYCLASSID_WYREGISTRATIONOPTIONS; }

// Shared by the copy constructor and the assignment, after the base part is copied. A field added
// to the class has to be added here too, or copies miss it.
void WYRegistrationOptions::CopyData(const WYRegistrationOptions& other) {
    Administrator = other.Administrator;
    Comment = other.Comment;
    Country = other.Country;
    Flags = other.Flags;
    ForwardingAddress = other.ForwardingAddress;
    IDType = other.IDType;
    LocalAdministrator = other.LocalAdministrator;
    Location = other.Location;
    MailFilepath = other.MailFilepath;
    MailProgram = other.MailProgram;
    MailServer = other.MailServer;
    MinPasswordLength = other.MinPasswordLength;
    NetworkName = other.NetworkName;
    OrganizationUnit = other.OrganizationUnit;
    Password = other.Password;
    ProfileNames = other.ProfileNames;
    RegistrationServer = other.RegistrationServer;
    Title = other.Title;
}

// Turning this on clears the Adminp flag first; turning it off leaves that flag alone. With 0x0800
// set, a call with 1 gives 0x0004, while a call with 0 keeps 0x0800.
void WYRegistrationOptions::SetCreateMailDatabase(int on) {
    if (on) Set(kMailDatabaseAdminp, 0);
    Set(kMailDatabase, on);
}

void WYRegistrationOptions::SetCreateMailDatabaseUsingAdminp(int on) {
    if (on) Set(kMailDatabase, 0);
    Set(kMailDatabaseAdminp, on);
}

WYCLIENTTYPE WYRegistrationOptions::GetClientType() const {
    // Tested first, so this bit decides whatever kClientType0 holds.
    if (Flags & kClientType2) return WYCLIENTTYPE_MAIL;
    return (Flags & kClientType0) ? WYCLIENTTYPE_DESKTOP : WYCLIENTTYPE_FULL;
}

// Each accepted value writes both bits, so nothing of the former type remains. Value 0 sets 0x0100
// and reads back as WYCLIENTTYPE_DESKTOP, 1 clears both for WYCLIENTTYPE_FULL, and 2 sets 0x0080
// for WYCLIENTTYPE_MAIL.
unsigned long WYRegistrationOptions::SetClientType(WYCLIENTTYPE type) {
    switch (static_cast<int>(type)) {
    case 0: Set(kClientType0, 1); Set(kClientType2, 0); return 0;
    case 1: Set(kClientType0, 0); Set(kClientType2, 0); return 0;
    case 2: Set(kClientType2, 1); Set(kClientType0, 0); return 0;
    default: return WYCheckStatus(WYERR_INVALID_PARAMETER);
    }
}

unsigned long WYRegistrationOptions::SetIDType(WYIDTYPE type) {
    const int t = static_cast<int>(type);
    // Only 0, 1 and 4 pass; a refused value leaves IDType as it was.
    if (t != 0 && t != 1 && t != 4) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    IDType = static_cast<std::int16_t>(t);
    return 0;
}

unsigned long WYRegistrationOptions::SetMailProgram(WYMAILPROGRAM program) {
    const int p = static_cast<int>(program);
    if (p != 0 && p != 1 && p != 2 && p != 99) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    MailProgram = static_cast<std::int16_t>(p);
    return 0;
}

unsigned long WYRegistrationOptions::SetMinPasswordLength(unsigned long length) {
    // Checked before the narrowing to 16 bits: 65536 would otherwise be stored as 0. Lengths 0 to
    // 31 pass.
    if (length > kMaxMinPasswordLength) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    MinPasswordLength = static_cast<std::uint16_t>(length);
    return 0;
}
