/*
 * Creates a uniquely named folder under the system temporary directory, reads and writes whole
 * files in it as raw bytes, and removes it recursively on destruction. ScopedCurrentDirectory
 * switches the working directory and restores the previous one when it is destroyed.
 */
#include "TempDir.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vlxtest {

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ then holds the created name.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const
{
    // Parent folders are made first, so names such as "a/b.txt" can be written.
    std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
    std::ofstream out(File(name), std::ios::binary);
    out << bytes;
}

std::string TempDir::Read(const std::string& name) const
{
    if (!std::filesystem::exists(File(name))) ADD_FAILURE() << "no file " << name << " in the test folder";
    return ReadIfAny(name);
}

std::string TempDir::ReadIfAny(const std::string& name) const
{
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& dir)
    : previous_(std::filesystem::current_path().string())
{
    std::filesystem::current_path(dir);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory()
{
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

} // namespace vlxtest
