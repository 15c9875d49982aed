// Folder copies told apart by their files: a digest of every name and byte finds the candidates,
// and the files themselves decide.
#include "folder_states.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace conduittest {

namespace {

// The regular files below `folder`, by their path relative to it, in name order.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    // The entries' paths start with `folder` and a separator: cutting those off is the relative
    // path (fs::relative would resolve every path against the file system, at each stop).
    const std::size_t prefix = folder.size() + (folder.empty() || folder.back() == '/' ? 0 : 1);
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path().string().substr(prefix));
    std::sort(files.begin(), files.end());
    return files;
}

// Reads the file in pieces into one buffer, kept for every call (the copies are read at each
// stop: a buffer made anew for each file would cost more than the reading).
class Reader {
public:
    explicit Reader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Reader()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The next piece (empty at the end), valid until the next call on any reader of the slot.
    std::string_view Next(int slot)
    {
        static std::vector<char> buffers[2] = {std::vector<char>(1 << 16), std::vector<char>(1 << 16)};
        std::vector<char>& buffer = buffers[slot];
        std::size_t size = 0;
        while (fd_ >= 0 && size < buffer.size()) {
            const ssize_t got = read(fd_, buffer.data() + size, buffer.size() - size);
            if (got <= 0)
                break;
            size += static_cast<std::size_t>(got);
        }
        return std::string_view(buffer.data(), size);
    }

private:
    int fd_;
};

// The names and bytes of the files, mixed into one number.
std::uint64_t Digest(const std::string& folder, const std::vector<std::string>& files)
{
    std::uint64_t digest = files.size();
    auto mix = [&digest](std::string_view part) {
        digest = (digest ^ std::hash<std::string_view>()(part)) * 1099511628211ull;
    };
    for (const auto& file : files) {
        mix(file);
        Reader reader(folder + "/" + file);
        for (std::string_view piece = reader.Next(0); !piece.empty(); piece = reader.Next(0))
            mix(piece);
    }
    return digest;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    Reader left(a), right(b);
    for (;;) {
        const std::string_view l = left.Next(0), r = right.Next(1);
        if (l != r)
            return false;
        if (l.empty())
            return true;
    }
}

bool SameFiles(const std::string& a, const std::string& b)
{
    const auto files = FilesBelow(a);
    if (files != FilesBelow(b))
        return false;
    return std::all_of(files.begin(), files.end(),
                       [&](const std::string& f) { return SameBytes(a + "/" + f, b + "/" + f); });
}

}  // namespace

FolderStates::FolderStates(std::string store) : store_(std::move(store))
{
    std::error_code ignored;
    fs::remove_all(store_, ignored);
    fs::create_directories(store_);
}

FolderStates::~FolderStates()
{
    std::error_code ignored;
    fs::remove_all(store_, ignored);
}

void FolderStates::Take(const std::string& folder, const std::string& point)
{
    ++points_;
    const std::uint64_t digest = Digest(folder, FilesBelow(folder));
    const auto [from, to] = byDigest_.equal_range(digest);
    for (auto it = from; it != to; ++it) {
        if (SameFiles(folder, states_[it->second].copy)) {
            states_[it->second].points.push_back(point);
            return;
        }
    }
    State state;
    state.copy = store_ + "/" + std::to_string(states_.size());
    state.points.push_back(point);
    fs::copy(folder, state.copy, fs::copy_options::recursive);
    byDigest_.emplace(digest, states_.size());
    states_.push_back(std::move(state));
}

void FolderStates::Put(const State& state, const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
    fs::copy(state.copy, folder, fs::copy_options::recursive);
}

std::string FolderStates::Name(const State& state)
{
    if (state.points.size() == 1)
        return state.points.front();
    return state.points.front() + " (and " + std::to_string(state.points.size() - 1) +
           " more points that left the same files)";
}

}  // namespace conduittest
