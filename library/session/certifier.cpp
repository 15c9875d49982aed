// Certifiers: opening one (the session's GetCertifier), making a new one (CreateCertifier),
// cross-certification, recertification and the registration of certifiers, servers and users.
#include "wysessionint.h"
#include "wycertifier.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Opens certifier ID files through the engine and uses the resulting context to certify and
// register others. The session's GetCertifier hashes the password, obtains the context and hands
// it to WYCertifier::Assign; CreateCertifier first registers a new organization and then takes the
// same path. From then on the WYCertifier owns the context and frees it when it is replaced or
// destroyed. Without a context its operations return WYERR_OBJECT_NOT_INITIALIZED and its getters
// throw it. The overloads taking a WYIDFile only pass its file path on.
constexpr WORD kNameSize = SEC_NAME_SIZE;

// An option text for the engine: null when it is empty.
const char* orNull(const WYString& text) { return text.GetBufLength() == 0 ? nullptr : text.GetBuf(); }

// A value without a date part is refused by the callers before they read its TIMEDATE.
bool hasDate(const WYDatetime& when) { return when.IsDateDefined() != 0; }

// Wipes the digest of a password when it goes.
struct Digest {
    BYTE bytes[SEC_PASSWORD_DIGEST_SIZE] = {};
    ~Digest() {
        // Writing through volatile keeps the compiler from dropping stores to an object that is
        // about to go away.
        volatile BYTE* p = bytes;
        for (size_t i = 0; i < sizeof bytes; ++i) p[i] = 0;
    }
};

}  // namespace

WYCertifier::WYCertifier() = default;

WYCertifier::~WYCertifier() {
    // An object that was never assigned has no context and frees nothing.
    if (Context) EngSecFreeCertifierContext(Context);
}

WYCLASSID WYCertifier::GetClassID() const { return WYCLASSID_WYCERTIFIER; }

// Takes over the context, so the caller must not free it. Expiration must not be null, and name
// must end in a zero byte. The session's GetCertifier calls this only after the engine has
// succeeded, so a failed open leaves the old state in place.
void WYCertifier::Assign(WYPendrelSession* session, DHANDLE context, const TIMEDATE* expiration, int hierarchical,
                         const char* name, unsigned short version) {
    SetSession(session);
    // The same handle passed again must not be freed, or the object would keep a dead context.
    if (Context && Context != context) EngSecFreeCertifierContext(Context);
    Context = context;
    Expiration = *expiration;
    Hierarchical = hierarchical;
    Name = WYString(reinterpret_cast<const int*>(name));  // engine text
    Version = version;
}

// Gives the bare status without WYCheckStatus, unlike the operations below.
unsigned long WYCertifier::CheckLoaded() const { return Context ? 0 : WYERR_OBJECT_NOT_INITIALIZED; }

// The getters return plain values with no room for a status, so a certifier that is not loaded
// makes them throw.
WYDatetime WYCertifier::GetExpirationDate() {
    if (!Context) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return WYDatetime(Expiration);
}

WYString WYCertifier::GetName() {
    if (!Context) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return Name;
}

unsigned long WYCertifier::GetVersion() const {
    if (!Context) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return Version;
}

int WYCertifier::IsHierarchical() const {
    if (!Context) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return Hierarchical;
}

// The path is required. An empty comment reaches the engine as null, while the registration server
// is passed as text even when empty.
unsigned long WYCertifier::CrossCertify(const WYString& path, const WYString& registrationServer,
                                        const WYString& comment) {
    if (!Context) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (path.GetBufLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(EngSecCrossCertify(Context, 0, registrationServer.GetBuf(), path.GetBuf(), nullptr,
                                            orNull(comment), 0, 0, 0, 0));
}

// The tests for context and path are left to the overload above, so they hold for both forms.
unsigned long WYCertifier::CrossCertify(const WYIDFile& file, const WYString& registrationServer,
                                        const WYString& comment) {
    return CrossCertify(file.GetFilepath(), registrationServer, comment);
}

// Needs a defined date besides the path, because the new expiration is handed to the engine by
// value and has no null form.
unsigned long WYCertifier::Recertify(const WYString& path, const WYDatetime& expiration,
                                     const WYString& registrationServer, const WYString& comment) {
    if (!Context) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (path.GetBufLength() == 0 || !hasDate(expiration)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(EngSecRecertify(Context, 0, registrationServer.GetBuf(), orNull(comment), path.GetBuf(),
                                         *expiration.GetTIMEDATE(), 0, 0, 0, 0));
}

unsigned long WYCertifier::Recertify(const WYIDFile& file, const WYDatetime& expiration,
                                     const WYString& registrationServer, const WYString& comment) {
    return Recertify(file.GetFilepath(), expiration, registrationServer, comment);
}

// Registers a unit below this certifier, so the context goes along; CreateCertifier registers an
// organization and has none to pass.
unsigned long WYCertifier::RegisterCertifier(const WYString& path, const WYRegistrationOptions& options,
                                             const WYString& certifierName) {
    if (!Context) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (path.GetBufLength() == 0 || certifierName.GetBufLength() == 0)
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // orNull returns a pointer into its string, so each string must live until the engine call
    // ends. These locals do, and so does the temporary from GetRegistrationServer, which lasts to
    // the end of the full expression.
    const WYString password = options.GetPassword(), location = options.GetLocation(),
                   comment = options.GetComment(), mailServer = options.GetMailServer(),
                   mailFile = options.GetMailFilepath(), forwarding = options.GetForwardingAddress();
    // The two nulls before the name are where CreateCertifier passes the country and the
    // organization's name. The minimum password length is narrowed to a WORD, so it must not
    // exceed 65,535.
    const STATUS st = EngSecRegisterCertifier(
        Context, REGISTER_UNIT, options.GetRegistrationServer().GetBuf(), nullptr, nullptr, certifierName.GetBuf(),
        orNull(password), path.GetBuf(), orNull(location), orNull(comment), orNull(mailServer), orNull(mailFile),
        orNull(forwarding), options.GetFlags(), 0, static_cast<WORD>(options.GetMinPasswordLength()), 0, 0);
    return WYCheckStatus(st);
}

unsigned long WYCertifier::RegisterCertifier(const WYIDFile& file, const WYRegistrationOptions& options,
                                             const WYString& certifierName) {
    return RegisterCertifier(file.GetFilepath(), options, certifierName);
}

// Name and domain are required. The path is optional here, unlike in RegisterCertifier: an empty
// one becomes null.
unsigned long WYCertifier::RegisterServer(const WYString& path, const WYRegistrationOptions& options,
                                          const WYString& name, const WYString& domain) {
    if (!Context) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (name.GetBufLength() == 0 || domain.GetBufLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Held in locals for the length of the engine call, as in RegisterCertifier.
    const WYString unit = options.GetOrganizationUnit(), password = options.GetPassword(),
                   location = options.GetLocation(), comment = options.GetComment(),
                   network = options.GetNetworkName(), administrator = options.GetAdministrator(),
                   title = options.GetTitle(), localAdministrator = options.GetLocalAdministrator();
    const STATUS st = EngSecRegisterServer(
        Context, static_cast<WORD>(options.GetIDType()), options.GetRegistrationServer().GetBuf(), orNull(unit),
        name.GetBuf(), orNull(password), orNull(path), orNull(location), orNull(comment), domain.GetBuf(),
        orNull(network), orNull(administrator), orNull(title), orNull(localAdministrator), options.GetFlags(),
        static_cast<WORD>(options.GetMinPasswordLength()), 0, 0);
    return WYCheckStatus(st);
}

unsigned long WYCertifier::RegisterServer(const WYIDFile& file, const WYRegistrationOptions& options,
                                          const WYString& name, const WYString& domain) {
    return RegisterServer(file.GetFilepath(), options, name, domain);
}

// Only the last name must be given; empty first and middle names, path and option texts become
// null. The registration server is again passed as it is.
unsigned long WYCertifier::RegisterUser(const WYString& path, const WYRegistrationOptions& options,
                                        const WYString& lastName, const WYString& firstName,
                                        const WYString& middleName) {
    if (!Context) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (lastName.GetBufLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const WYString unit = options.GetOrganizationUnit(), password = options.GetPassword(),
                   location = options.GetLocation(), comment = options.GetComment(),
                   mailServer = options.GetMailServer(), mailFile = options.GetMailFilepath(),
                   forwarding = options.GetForwardingAddress(), profiles = options.GetProfileNames(),
                   localAdministrator = options.GetLocalAdministrator();
    // ID type, mail program and minimum password length are narrowed to WORD and must fit in 16
    // bits.
    const STATUS st = EngSecRegisterUser(
        Context, static_cast<WORD>(options.GetIDType()), options.GetRegistrationServer().GetBuf(), orNull(unit),
        lastName.GetBuf(), orNull(firstName), orNull(middleName), orNull(password), orNull(path), orNull(location),
        orNull(comment), static_cast<WORD>(options.GetMailProgram()), orNull(mailServer), orNull(mailFile),
        orNull(forwarding), orNull(profiles), orNull(localAdministrator), options.GetFlags(),
        static_cast<WORD>(options.GetMinPasswordLength()), 0, 0);
    return WYCheckStatus(st);
}

unsigned long WYCertifier::RegisterUser(const WYIDFile& file, const WYRegistrationOptions& options,
                                        const WYString& lastName, const WYString& firstName,
                                        const WYString& middleName) {
    return RegisterUser(file.GetFilepath(), options, lastName, firstName, middleName);
}

unsigned long WYPendrelSession::GetCertifier(const WYString& path, const WYDatetime& expiration,
                                             WYCertifier* certifier, const WYString& password,
                                             const WYString& text) {
    // The session is checked first, then the arguments, so the password is hashed only for a call
    // that can go on. Until Assign at the end, the caller's certifier is not touched.
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    if (path.GetBufLength() == 0 || !hasDate(expiration) || !certifier) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Declared before the hashing so that its destructor wipes the bytes on each way out,
    // including a failed hash or a failed open.
    Digest digest;
    // An empty password means none: the engine then gets a null digest, not the hash of an empty
    // text.
    const bool withPassword = password.GetBufLength() != 0;
    if (withPassword) {
        const STATUS st = EngSecHashPassword(password.GetBuf(), digest.bytes);
        if (st != NOERROR) return WYCheckStatus(st);
    }
    // A copy, since the same expiration is given to the engine and afterwards stored by Assign.
    const TIMEDATE until = *expiration.GetTIMEDATE();
    char name[kNameSize] = {};
    DHANDLE context = NULLHANDLE;
    BOOL hierarchical = FALSE;
    WORD version = 0;
    const STATUS st = EngSecGetCertifierContext(path.GetBuf(), withPassword ? digest.bytes : nullptr, orNull(text),
                                                until, name, &context, &hierarchical, &version);
    if (st != NOERROR) return WYCheckStatus(st);
    // Assign reads the name up to a zero byte. Forcing the last byte to zero keeps that read
    // inside the buffer even if the engine filled it completely.
    name[kNameSize - 1] = 0;
    // Ownership of the context passes to the certifier here. The engine's BOOL is reduced to 1 or
    // 0.
    certifier->Assign(this, context, &until, hierarchical ? 1 : 0, name, version);
    return 0;
}

unsigned long WYPendrelSession::GetCertifier(const WYIDFile& file, const WYDatetime& expiration,
                                             WYCertifier* certifier, const WYString& password,
                                             const WYString& text) {
    return GetCertifier(file.GetFilepath(), expiration, certifier, password, text);
}

// Works in two steps, registering and then opening. The password comes from the options and serves
// for both.
unsigned long WYPendrelSession::CreateCertifier(const WYString& path, const WYRegistrationOptions& options,
                                                const WYString& certifierName, const WYDatetime& expiration,
                                                WYCertifier* certifier, const WYString& text) {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    // Expiration and certifier matter only to the second step but are tested now; otherwise a bad
    // argument would show up only after the engine had registered the new certifier.
    if (path.GetBufLength() == 0 || certifierName.GetBufLength() == 0 || !hasDate(expiration) || !certifier)
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const WYString country = options.GetCountry(), password = options.GetPassword(),
                   location = options.GetLocation(), comment = options.GetComment(),
                   mailServer = options.GetMailServer(), mailFile = options.GetMailFilepath(),
                   forwarding = options.GetForwardingAddress();
    // With no parent there is no context. The name stands one place earlier than in
    // RegisterCertifier, fifth instead of sixth, with the country before it and null after it.
    const STATUS st = EngSecRegisterCertifier(
        NULLHANDLE, REGISTER_ORGANIZATION, options.GetRegistrationServer().GetBuf(), orNull(country),
        certifierName.GetBuf(), nullptr, orNull(password), path.GetBuf(), orNull(location), orNull(comment),
        orNull(mailServer), orNull(mailFile), orNull(forwarding), options.GetFlags(), 0,
        static_cast<WORD>(options.GetMinPasswordLength()), 0, 0);
    if (st != NOERROR) return WYCheckStatus(st);
    // A failure here is returned although the registration has already been done; GetCertifier can
    // then be called alone with the same path and password.
    return GetCertifier(path, expiration, certifier, password, text);
}

unsigned long WYPendrelSession::CreateCertifier(const WYIDFile& file, const WYRegistrationOptions& options,
                                                const WYString& certifierName, const WYDatetime& expiration,
                                                WYCertifier* certifier, const WYString& text) {
    return CreateCertifier(file.GetFilepath(), options, certifierName, expiration, certifier, text);
}
