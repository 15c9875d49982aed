// A handheld mail record read from a handheld database file into the conduit's own image of it,
// for programs and tests that look at a simulated handheld's mail.
#pragma once

#include "mail/mailrecord.h"
#include "pdbfile.h"
#include "syncmgr.h"

#include <cstdint>
#include <memory>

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

}  // namespace demo
