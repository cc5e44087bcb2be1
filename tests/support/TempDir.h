#pragma once
// A fresh temporary folder for one test, removed with everything in it.
#include <string>

namespace vlxtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; } // native, no trailing slash
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const;
    // The file's bytes; a file that is not there fails the test.
    std::string Read(const std::string& name) const;
    // The file's bytes, empty when there is no such file (yet): for files a run may not write.
    std::string ReadIfAny(const std::string& name) const;

private:
    std::string path_;
};

// Runs the current directory inside a folder for the life of the object.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& dir);
    ~ScopedCurrentDirectory();

private:
    std::string previous_;
};

} // namespace vlxtest
