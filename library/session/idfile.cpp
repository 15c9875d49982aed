// ID files by path: the engine's information about the file, and the session's check that the
// engine can read one.
#include "wysessionint.h"
#include "wyidfile.h"
#include "npendrel.h"

namespace {
// Answers questions about an ID file from its path. A WYIDFile keeps that path and nothing it has
// read, so each question goes to the engine again through EngSecGetIdFileInfo with its own
// selector. The session's GetIDFile hands out such an object after one trial read has succeeded.
constexpr const char* kModule = "wyidfile";
constexpr WORD kMaxUserName = 256;
}  // namespace

WYIDFile::WYIDFile() : Path("") {}
WYIDFile::WYIDFile(WYPendrelSession* session, const WYString& path) : WYPendrelClass(session), Path(path) {}
WYIDFile::WYIDFile(const WYIDFile& other) : WYPendrelClass(other), Path(other.Path) {}
WYIDFile::~WYIDFile() = default;

WYIDFile& WYIDFile::operator=(const WYIDFile& other) {
    WYPendrelClass::operator=(other);
    Path = other.Path;
    return *this;
}

WYCLASSID WYIDFile::GetClassID() const { return WYCLASSID_WYIDFILE; }

// Shared by the four tests below, which differ only in the selector. An object with an empty path
// throws here.
int WYIDFile::Query(unsigned short selector) const {
    if (Path.GetBufLength() == 0) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    DWORD value = 0;
    WORD length = 0;
    const STATUS st = EngSecGetIdFileInfo(Path.GetBuf(), selector, &value, sizeof value, &length);
    if (st != NOERROR) return static_cast<int>(WYCheckStatus(st));
    return static_cast<int>(value);
}

int WYIDFile::IsNorthAmerican() const { return Query(IDFILE_NORTH_AMERICAN); }
int WYIDFile::IsHierarchical() const { return Query(IDFILE_HIERARCHICAL); }
int WYIDFile::IsSafe() const { return Query(IDFILE_SAFE_COPY); }
int WYIDFile::IsCertifier() const { return Query(IDFILE_CERTIFIER); }

WYCLIENTTYPE WYIDFile::GetClientType() {
    if (Path.GetBufLength() == 0) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    // Asks for each type in turn and stops at the first nonzero answer: 0 for the first selector
    // and 1 for the second give WYCLIENTTYPE_MAIL, 0 for both gives WYCLIENTTYPE_FULL.
    for (WORD selector : {static_cast<WORD>(IDFILE_CLIENT_TYPE_0), static_cast<WORD>(IDFILE_CLIENT_TYPE_2)}) {
        DWORD value = 0;
        const STATUS st = EngSecGetIdFileInfo(Path.GetBuf(), selector, &value, sizeof value, nullptr);
        // The return type has no room for a status, so a failure is thrown.
        if (st != NOERROR) wy::Throw(st);
        if (value) return selector == IDFILE_CLIENT_TYPE_0 ? WYCLIENTTYPE_DESKTOP : WYCLIENTTYPE_MAIL;
    }
    return WYCLIENTTYPE_FULL;
}

unsigned long WYIDFile::GetUserName(WYString* name) const {
    if (Path.GetBufLength() == 0) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!name) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    char buffer[kMaxUserName];
    WORD length = 0;
    const STATUS st = EngSecGetIdFileInfo(Path.GetBuf(), IDFILE_USER_NAME, buffer, kMaxUserName, &length);
    if (st != NOERROR) return WYCheckStatus(st);
    // The buffer is not cleared beforehand, so length alone tells where the name ends and must lie
    // within it.
    WY_ASSERT_TEXT(length <= kMaxUserName, "actuallen<=MAXUSERNAME", kModule);
    *name = WYString(reinterpret_cast<const int*>(buffer), length);  // engine text
    return 0;
}

unsigned long WYPendrelSession::GetIDFile(const WYString& path, WYIDFile* file) const {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    if (path.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!file) return WYCheckStatus(WYERR_NULL_POINTER);
    DWORD value = 0;
    // Only success matters here: value is dropped, and file is set only once the engine could read
    // the path.
    const STATUS st = EngSecGetIdFileInfo(path.GetBuf(), IDFILE_NORTH_AMERICAN, &value, sizeof value, nullptr);
    if (st != NOERROR) return WYCheckStatus(st);
    *file = WYIDFile(const_cast<WYPendrelSession*>(this), path);
    return 0;
}
