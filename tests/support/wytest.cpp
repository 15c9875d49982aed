/*
 * Makes a uniquely named folder under TMPDIR, or under /tmp when that is unset or empty, and puts
 * in it an ini file whose Directory entry names that same folder; the folder's destructor deletes
 * the whole tree, ini file included.
 */
#include "wytest.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <filesystem>

namespace wytest {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/wytest-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

TestEnv::TestEnv(const Entries& entries) {
    ini_ = temp_.file("PENDREL.INI");
    writeIni(entries);
}

void TestEnv::writeIni(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "[Pendrel]\nDirectory=" + temp_.path() + "\n";
    for (const auto& e : entries) text += e.first + "=" + e.second + "\n";
    writeFile(ini_, text);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace wytest
