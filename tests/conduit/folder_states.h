// Copies of a folder taken at points of a run that another process makes in it: one copy for
// each different content, with the names of the points that found the folder so. The kill tests
// take one at each point where a HotSync is stopped, what a kill there would leave behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace conduittest {

class FolderStates {
public:
    // The copies go into `store`, which is made anew and removed with them.
    explicit FolderStates(std::string store);
    ~FolderStates();
    FolderStates(const FolderStates&) = delete;
    FolderStates& operator=(const FolderStates&) = delete;

    struct State {
        std::string copy;                 // the folder the copy is in
        std::vector<std::string> points;  // the points that found it, in the order taken
    };

    // Takes `folder` as it is at the named point: a copy when no earlier point found the same
    // files (names and bytes), else the name joins that state.
    void Take(const std::string& folder, const std::string& point);
    const std::vector<State>& states() const { return states_; }
    std::size_t points() const { return points_; }

    // Makes `folder` hold the copy of the state again, as it was.
    static void Put(const State& state, const std::string& folder);
    // "point" or "point (and N more points that left the same files)".
    static std::string Name(const State& state);

private:
    std::string store_;
    std::vector<State> states_;
    std::multimap<std::uint64_t, std::size_t> byDigest_;  // digest -> index into states_
    std::size_t points_ = 0;
};

}  // namespace conduittest
