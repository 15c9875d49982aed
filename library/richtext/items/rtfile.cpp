// File streams: a file opened by name in one of eight stream modes, read and written in blocks,
// sized, positioned, closed and deleted, every failure one of the file statuses.
#include "rtitems.h"

namespace {

// Indexed by the mode given to Open: 0 to 3 are the binary modes and 4 to 7 the same four as text,
// so mode 6 opens with "w+", which empties an existing file.
const char* const kModes[] = {"rb", "r+b", "w+b", "a+b", "r", "r+", "w+", "a+"};

}  // namespace

WYFile::WYFile(const WYString& name) : Name(name) {}

WYFile::~WYFile() = default;

WYCLASSID WYFile::GetClassID() const { return WYCLASSID_WYFILE; }

unsigned long WYFile::Open(unsigned int mode) {
    if (mode > 7) return WYCheckStatus(WYERR_FILE_MODE);
    Stream = std::fopen(static_cast<const char*>(Name), kModes[mode]);
    return Stream ? 0 : WYCheckStatus(WYERR_FILE_OPEN);
}

unsigned long WYFile::Close() {
    if (!Stream) return WYCheckStatus(WYERR_FILE_CLOSE);
    const int closed = std::fclose(Stream);
    // fclose ends the stream even when it reports a failure, so the pointer is dropped before the
    // result is judged; a second Close then answers WYERR_FILE_CLOSE.
    Stream = nullptr;
    return closed == 0 ? 0 : WYCheckStatus(WYERR_FILE_CLOSE);
}

unsigned long WYFile::Delete() { return std::remove(static_cast<const char*>(Name)) == 0 ? 0 : WYCheckStatus(WYERR_FILE_REMOVE); }

unsigned long WYFile::GetSize(DWORD* size) {
    if (!Stream || !size) return WYCheckStatus(WYERR_FILE_GET_OFFSET);
    if (std::fseek(Stream, 0, SEEK_END) != 0) return WYCheckStatus(WYERR_FILE_SET_OFFSET);
    const long at = std::ftell(Stream);
    *size = static_cast<DWORD>(at);
    if (at < 0) return WYCheckStatus(WYERR_FILE_GET_OFFSET);
    // Measuring moves the position to the end, and it is put back to the start, not to where the
    // caller had it; a caller in mid-file must Seek again.
    if (std::fseek(Stream, 0, SEEK_SET) != 0) return WYCheckStatus(WYERR_FILE_SET_OFFSET);
    return 0;
}

unsigned long WYFile::Read(DWORD count, void* buffer) {
    // The block is read as one element of count bytes, so a file with 60 bytes left fails a
    // request for 100.
    if (!Stream || count == 0 || !buffer || std::fread(buffer, count, 1, Stream) != 1)
        return WYCheckStatus(WYERR_FILE_READ);
    return 0;
}

unsigned long WYFile::Write(DWORD count, const void* buffer) {
    if (!Stream || count == 0 || !buffer || std::fwrite(buffer, 1, count, Stream) == 0)
        return WYCheckStatus(WYERR_FILE_WRITE);
    return 0;
}

unsigned long WYFile::Seek(long offset, int origin) {
    static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!Stream || origin < 0 || origin > 2 || std::fseek(Stream, offset, kOrigins[origin]) != 0)
        return WYCheckStatus(WYERR_FILE_SET_OFFSET);
    return 0;
}
