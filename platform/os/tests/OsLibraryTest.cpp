/*
 * Checks the vlos dynamic-library wrapper built on dlopen. It covers loading by a system name,
 * failures that leave a readable LastLibraryError, and Windows-style names (backslashes, any case,
 * a .dll ending) that resolve to the .so file of the same base name. DllNameTest copies the C math
 * library to foo.so, so a known symbol, cos, can be looked up and called through each form of
 * name.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "platform/os/OsLibrary.h"
#include "tests/support/TempDir.h"

namespace {

typedef double (*CosFn)(double);

// The file the C math library was loaded from, to copy under other names.
std::string MathLibraryFile()
{
    // Loaded only to learn its path; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* library = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::string();
    Dl_info info{};
    // dladdr on cos names the file that actually holds it, and canonical resolves any symlink, so
    // the real library is copied rather than a link.
    const bool found = dladdr(dlsym(library, "cos"), &info) != 0 && info.dli_fname;
    std::string file = found ? std::filesystem::canonical(info.dli_fname).string() : std::string();
    dlclose(library);
    return file;
}

void ExpectWorkingMathLibrary(vlos::OsLibraryHandle library, const std::string& name)
{
    ASSERT_NE(nullptr, library) << name << ": " << vlos::LastLibraryError();
    auto cosine = reinterpret_cast<CosFn>(vlos::GetProcAddress(library, "cos"));
    ASSERT_NE(nullptr, cosine) << name;
    // cos(0.0) is exactly 1.0, so an exact comparison is safe to rely on here.
    EXPECT_EQ(1.0, cosine(0.0));
    vlos::FreeLibrary(library);
}

TEST(LibraryTest, LoadsASystemLibraryByName)
{
    vlos::OsLibraryHandle library = vlos::LoadLibrary("libm.so.6");
    ASSERT_NE(nullptr, library) << vlos::LastLibraryError();
    EXPECT_EQ(nullptr, vlos::GetProcAddress(library, "no_such_function_anywhere"));
    // The error text names the missing symbol.
    EXPECT_NE(std::string::npos, vlos::LastLibraryError().find("no_such_function_anywhere"));
    ExpectWorkingMathLibrary(library, "libm.so.6");
}

TEST(LibraryTest, MissingFileFailsWithAReason)
{
    vlxtest::TempDir dir;
    EXPECT_EQ(nullptr, vlos::LoadLibrary(dir.File("absent.so")));
    EXPECT_NE(std::string::npos, vlos::LastLibraryError().find("absent.so"));
    // An empty name fails, and a null handle must be accepted both by GetProcAddress and by
    // FreeLibrary.
    EXPECT_EQ(nullptr, vlos::LoadLibrary(""));
    EXPECT_EQ(nullptr, vlos::GetProcAddress(nullptr, "cos"));
    vlos::FreeLibrary(nullptr);
}

TEST(LibraryTest, FileThatIsNoLibraryFails)
{
    vlxtest::TempDir dir;
    dir.Write("fake.so", "not an ELF file");
    EXPECT_EQ(nullptr, vlos::LoadLibrary(dir.File("fake.so")));
    EXPECT_FALSE(vlos::LastLibraryError().empty());
}

class DllNameTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string source = MathLibraryFile();
        ASSERT_FALSE(source.empty());
        std::filesystem::copy_file(source, dir_.File("foo.so"));
    }

    vlxtest::TempDir dir_;
};

TEST_F(DllNameTest, DllNameLoadsTheSoOfTheSameBaseName)
{
    // foo.dll resolves to foo.so whether separated by '/' or '\\' and in any case.
    ExpectWorkingMathLibrary(vlos::LoadLibrary(dir_.Path() + "/foo.dll"), "native path");
    ExpectWorkingMathLibrary(vlos::LoadLibrary(dir_.Path() + "\\foo.dll"), "engine path");
    ExpectWorkingMathLibrary(vlos::LoadLibrary(dir_.Path() + "\\FOO.DLL"), "other case");
}

TEST_F(DllNameTest, BareDllNameIsLookedForInTheCurrentDirectory)
{
    // Changes the working directory for this scope only, so a bare name is looked for in the test
    // folder.
    vlxtest::ScopedCurrentDirectory here(dir_.Path());
    ExpectWorkingMathLibrary(vlos::LoadLibrary("foo.dll"), "bare name");
    ExpectWorkingMathLibrary(vlos::LoadLibrary(".\\foo.dll"), "dot path");
}

TEST_F(DllNameTest, DllWithoutItsSoFails)
{
    // No bar.so exists beside it, so the .dll form has nothing to fall back on.
    EXPECT_EQ(nullptr, vlos::LoadLibrary(dir_.Path() + "\\bar.dll"));
    EXPECT_FALSE(vlos::LastLibraryError().empty());
}

} // namespace
