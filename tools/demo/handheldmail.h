// A handheld mail record read from a handheld database file into the conduit's own image of it,
// for programs and tests that look at a simulated handheld's mail.
#pragma once

#include "mail/mailrecord.h"
#include "pdbfile.h"
#include "syncmgr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace demo {

inline std::unique_ptr<CBriscaMailRecord> UnpackMailRecord(const wy::pdb::Record& r) {
    RawRecord raw{};
    raw.m_RecId = r.uniqueId;
    raw.m_Attribs = r.flags;
    raw.m_CatId = r.category;
    raw.m_RecSize = static_cast<std::uint32_t>(r.data.size());
    raw.m_TotalBytes = static_cast<std::uint16_t>(r.data.size());
    raw.m_pBytes = const_cast<std::uint8_t*>(r.data.data());  // read only: the image copies the texts
    return std::make_unique<CBriscaMailRecord>(raw, nullptr);
}

// The bytes of a handheld mail record packed from an image into at most `capacity` bytes (below
// 64 KiB); empty when packing fails. The image's truncated mask says what was cut.
inline std::vector<std::uint8_t> PackMailImage(CBriscaMailRecord* image, std::size_t capacity) {
    std::vector<std::uint8_t> buffer(capacity);
    RawRecord raw{};
    raw.m_TotalBytes = static_cast<std::uint16_t>(buffer.size());
    raw.m_pBytes = buffer.data();
    buffer.resize(PackMailRecord(image, &raw));
    return buffer;
}

}  // namespace demo
