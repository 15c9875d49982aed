// Scripts: a value handle over a script's source text and its compiled object code, which the
// library stores and hands out but never interprets.
#include "wyaction.h"
#include "wycoreint.h"

#include <cstring>

// Holds a script's source text and object code in one body that several handles may share, and
// copies it only when a handle is about to change it. The setters and WriteObjectCode first call
// PrepareToModify, which leaves the handle with a body of its own, and only then fetch that body.
// GetMivoraScriptBody throws on a null handle, while HasSource, HasObjectCode and ReadObjectCode
// test for null themselves and answer with a value. Object code is handled purely as counted
// bytes, so zero bytes inside it are kept.
WYCLASSID WYMivoraScriptBody::GetClassID() const { return WYCLASSID_WYMIVORASCRIPTBODY; }

WYMivoraScript::WYMivoraScript() = default;

WYMivoraScript::WYMivoraScript(const WYMivoraScript& other) : WYSmartPtr(other) {}

WYMivoraScript::WYMivoraScript(const WYString& source) {
    auto* body = new WYMivoraScriptBody();
    // The handle gets the body before it is filled, so if copying the text throws, the base class
    // already holds it and its destructor still runs.
    WYSmartPtr::operator=(body);
    body->Source = source;
}

WYMivoraScript::WYMivoraScript(const char* code, unsigned long length) : WYMivoraScript(WYString(), code, length) {}

WYMivoraScript::WYMivoraScript(const WYString& source, const char* code, unsigned long length) {
    // The length is tested first, so a null pointer with length 0 reports the range error. Both
    // tests come before the allocation.
    if (length == 0) wy::Throw(WYERR_OUT_OF_RANGE);
    if (!code) wy::Throw(WYERR_NULL_POINTER);
    auto* body = new WYMivoraScriptBody();
    WYSmartPtr::operator=(body);
    body->Source = source;
    body->Code.assign(code, length);
}

WYMivoraScript::WYMivoraScript(const char* source, unsigned long sourceLength, const char* code,
                               unsigned long codeLength) {
    if (codeLength == 0) wy::Throw(WYERR_OUT_OF_RANGE);
    // A null source is accepted only with length 0 and is then stored as an empty string.
    if (!code || (!source && sourceLength)) wy::Throw(WYERR_NULL_POINTER);
    // 65534 bytes of source pass; 65535 throw.
    if (sourceLength > 0xFFFE) wy::Throw(WYERR_STRING_TOO_LONG);
    auto* body = new WYMivoraScriptBody();
    WYSmartPtr::operator=(body);
    body->Source = WYString(source ? source : "", sourceLength);
    body->Code.assign(code, codeLength);
}

WYMivoraScript::WYMivoraScript(WYMivoraScriptBody* body) : WYSmartPtr(body) {}

WYMivoraScript::~WYMivoraScript() = default;

WYMivoraScript& WYMivoraScript::operator=(const WYMivoraScript& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYCLASSID WYMivoraScript::GetClassID() const { return WYCLASSID_WYMIVORASCRIPT; }

WYMivoraScriptBody* WYMivoraScript::GetMivoraScriptBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYMivoraScriptBody*>(Body);
}

// With two handles on one body, RefCount is 2, so the caller gets a copy and the other handle
// keeps the old content. A null handle gets an empty body, which lets the setters work on it.
void WYMivoraScript::PrepareToModify() {
    if (Body && Body->RefCount == 1) return;
    auto* body = new WYMivoraScriptBody();
    if (Body) {
        body->Source = GetMivoraScriptBody()->Source;
        body->Code = GetMivoraScriptBody()->Code;
    }
    // Must come after the copying, since GetMivoraScriptBody reads the old body through this
    // handle.
    WYSmartPtr::operator=(body);
}

WYString WYMivoraScript::GetSource() const { return GetMivoraScriptBody()->Source; }

unsigned long WYMivoraScript::GetSourceCodeLength() const { return GetMivoraScriptBody()->Source.GetBufLength(); }

// The pointer leads into the body's own string, so it lasts only until that string is changed or
// destroyed.
char* WYMivoraScript::GetObjectCode() const {
    std::string& code = GetMivoraScriptBody()->Code;
    return code.empty() ? nullptr : &code[0];
}

unsigned long WYMivoraScript::GetObjectCodeLength() const {
    return static_cast<unsigned long>(GetMivoraScriptBody()->Code.size());
}

int WYMivoraScript::HasSource() const {
    return Body && static_cast<WYMivoraScriptBody*>(Body)->Source.GetBufLength() != 0 ? 1 : 0;
}

int WYMivoraScript::HasObjectCode() const {
    return Body && !static_cast<WYMivoraScriptBody*>(Body)->Code.empty() ? 1 : 0;
}

unsigned long WYMivoraScript::ReadObjectCode(unsigned long offset, char* buffer, unsigned long length) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!buffer) return WYCheckStatus(WYERR_NULL_POINTER);
    const std::string& code = static_cast<WYMivoraScriptBody*>(Body)->Code;
    // Also keeps the subtraction below from wrapping. With 10 bytes stored, offset 8 and length 5,
    // two bytes are copied and the end-of-data warning is returned.
    if (offset >= code.size()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    const unsigned long available = static_cast<unsigned long>(code.size()) - offset;
    const unsigned long copied = length > available ? available : length;
    std::memcpy(buffer, code.data() + offset, copied);
    return copied < length ? WYWARN_END_OF_DATA : 0;
}

unsigned long WYMivoraScript::SetSource(const WYString& source) {
    PrepareToModify();
    GetMivoraScriptBody()->Source = source;
    return 0;
}

unsigned long WYMivoraScript::SetObjectCode(const char* code, unsigned long length) {
    if (length == 0) wy::Throw(WYERR_OUT_OF_RANGE);
    // A null pointer comes back as a status, whereas length 0 throws. Either way the stored code
    // is untouched.
    if (!code) return WYCheckStatus(WYERR_NULL_POINTER);
    PrepareToModify();
    GetMivoraScriptBody()->Code.assign(code, length);
    return 0;
}

unsigned long WYMivoraScript::SetObjectCodeLength(unsigned long length) {
    PrepareToModify();
    // Growth is filled with zero bytes, and length 0 empties the code.
    GetMivoraScriptBody()->Code.resize(length, '\0');
    return 0;
}

unsigned long WYMivoraScript::WriteObjectCode(unsigned long offset, const char* code, unsigned long length) {
    if (length == 0) return 0;
    if (!code) return WYCheckStatus(WYERR_NULL_POINTER);
    PrepareToModify();
    std::string& stored = GetMivoraScriptBody()->Code;
    // Writing 3 bytes at offset 6 into 4 stored bytes grows the code to 9, with bytes 4 and 5
    // zero.
    if (offset + length > stored.size()) stored.resize(offset + length, '\0');
    std::memcpy(&stored[offset], code, length);
    return 0;
}
