// Helpers shared by the test programs: a private data directory with its configuration file.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace wytest {

// A temporary folder that is removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A data directory with a "PENDREL.INI" that names it; extra entries go into [Pendrel].
class TestEnv {
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;
    TestEnv() : TestEnv(Entries{}) {}
    explicit TestEnv(std::initializer_list<std::pair<std::string, std::string>> entries) : TestEnv(Entries(entries)) {}
    explicit TestEnv(const Entries& entries);
    const std::string& dir() const { return temp_.path(); }
    const std::string& iniPath() const { return ini_; }
    std::string file(const std::string& name) const { return temp_.file(name); }
    // Writes the configuration file again with these entries (Directory is always written).
    void writeIni(const std::vector<std::pair<std::string, std::string>>& entries);

private:
    TempDir temp_;
    std::string ini_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace wytest
