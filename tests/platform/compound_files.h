// Compound files for the structured-storage tests and the fuzz target over compound files: a
// byte array in memory, and files made byte by byte as another writer (or an attacker) makes them.
#pragma once

#include "comstorage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace compound_files {

// A byte array in memory that counts its references and flushes.
class MemoryBytes final : public ILockBytes {
public:
    std::vector<std::uint8_t> bytes;
    ULONG refs = 1;
    int flushes = 0;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_ILockBytes) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override {
        size_t n = offset.QuadPart < bytes.size() ? std::min<size_t>(count, bytes.size() - offset.QuadPart) : 0;
        if (n) std::memcpy(buffer, bytes.data() + offset.QuadPart, n);
        if (read) *read = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) override {
        if (offset.QuadPart + count > bytes.size()) bytes.resize(offset.QuadPart + count);
        std::memcpy(bytes.data() + offset.QuadPart, buffer, count);
        if (written) *written = count;
        return S_OK;
    }
    HRESULT Flush() override {
        ++flushes;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override {
        bytes.resize(size.QuadPart);
        return S_OK;
    }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, std::uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, std::uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* stat, std::uint32_t) override {
        *stat = STATSTG{};
        stat->type = STGTY_LOCKBYTES;
        stat->cbSize.QuadPart = bytes.size();
        return S_OK;
    }
};

// Little-endian fields of a file made by hand.
inline void put16(std::vector<std::uint8_t>& f, size_t at, std::uint16_t v) { std::memcpy(&f[at], &v, 2); }
inline void put32(std::vector<std::uint8_t>& f, size_t at, std::uint32_t v) { std::memcpy(&f[at], &v, 4); }

// The header's fixed fields: signature, versions, byte order and the sector sizes of the version
// (512 bytes in 3, 4,096 in 4; small sectors of 64).
inline void startHeader(std::vector<std::uint8_t>& f, std::uint16_t version) {
    const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.data(), signature, 8);
    put16(f, 0x18, 0x3E);
    put16(f, 0x1A, version);
    put16(f, 0x1C, 0xFFFE);
    put16(f, 0x1E, version == 4 ? 12 : 9);
    put16(f, 0x20, 6);
}

// A root whose children form one chain of right siblings, each an empty stream "S<number>"; the
// chain's last entry may point back to its first.
inline std::vector<std::uint8_t> siblingChain(std::uint32_t streams, bool loop = false) {
    const size_t sector = 512;
    const std::uint32_t directory = (streams + 1 + 3) / 4;  // sectors of four entries
    std::uint32_t fat = 1;
    while (fat * (sector / 4) < fat + directory) ++fat;  // each table sector maps 128 sectors
    if (fat > 109) return {};                           // the header lists 109 table sectors
    std::vector<std::uint8_t> f(sector * (1 + fat + directory), 0);
    startHeader(f, 3);
    put32(f, 0x2C, fat);
    put32(f, 0x30, fat);  // the directory follows the table
    put32(f, 0x38, 4096);
    put32(f, 0x3C, 0xFFFFFFFE);
    put32(f, 0x44, 0xFFFFFFFE);
    for (std::uint32_t i = 0; i < 109; ++i) put32(f, 0x4C + 4 * i, i < fat ? i : 0xFFFFFFFF);
    const size_t table = sector;
    for (std::uint32_t s = 0; s < fat * (sector / 4); ++s) {
        std::uint32_t next = 0xFFFFFFFF;  // free
        if (s < fat) next = 0xFFFFFFFD;
        else if (s < fat + directory) next = s + 1 < fat + directory ? s + 1 : 0xFFFFFFFE;
        put32(f, table + 4 * s, next);
    }
    const size_t entries = sector * (1 + fat);
    for (std::uint32_t i = 0; i < directory * 4; ++i) {
        const size_t at = entries + 128 * i;
        put32(f, at + 0x44, 0xFFFFFFFF);
        put32(f, at + 0x48, 0xFFFFFFFF);
        put32(f, at + 0x4C, 0xFFFFFFFF);
        if (i > streams) continue;
        std::u16string name(1, u'S');
        for (char c : std::to_string(i)) name += char16_t(c);
        if (i == 0) name = std::u16string(u"Root Entry");
        std::memcpy(&f[at], name.data(), 2 * name.size());
        put16(f, at + 0x40, std::uint16_t(2 * name.size() + 2));
        f[at + 0x42] = i == 0 ? 5 : 2;
        f[at + 0x43] = 1;  // black
        if (i == 0) put32(f, at + 0x4C, streams ? 1 : 0xFFFFFFFF);
        else if (i < streams) put32(f, at + 0x48, i + 1);
        else if (loop) put32(f, at + 0x48, 1);
        put32(f, at + 0x74, 0xFFFFFFFE);
    }
    return f;
}

}  // namespace compound_files
