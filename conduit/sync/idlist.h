// A list of 32-bit IDs (handheld record IDs, note IDs) kept in the order they were added.
#pragma once

#include <cstdint>
#include <list>

class CIdList {
public:
    void Add(std::uint32_t id) { m_Ids.push_back(id); }
    bool Contains(std::uint32_t id) const
    {
        for (std::uint32_t each : m_Ids)
            if (each == id)
                return true;
        return false;
    }
    void Remove(std::uint32_t id) { m_Ids.remove(id); }
    std::size_t Count() const { return m_Ids.size(); }
    const std::list<std::uint32_t>& Ids() const { return m_Ids; }

private:
    std::list<std::uint32_t> m_Ids;
};
