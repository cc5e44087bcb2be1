/*
 * Checks where vlos::MessageBox sends its text. With a sink installed by SetMessageBoxSink, the
 * sink gets text, caption and flags unchanged and stderr stays empty. With the no-dialogs
 * environment variable set, each box is written to stderr as a "caption: text" line converted to
 * UTF-8. Both paths return 1.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/OsMessageBox.h"

namespace {

struct Box {
    std::string text;
    std::string caption;
    unsigned flags;
};

TEST(MessageBoxTest, SinkReceivesTheBoxInsteadOfTheScreen)
{
    std::vector<Box> boxes;
    vlos::SetMessageBoxSink([&boxes](const std::string& text, const std::string& caption, unsigned flags) {
        boxes.push_back(Box{text, caption, flags});
    });
    testing::internal::CaptureStderr();
    // The text holds single bytes \xE9 and \xE0, which the sink must receive as they are, without
    // conversion.
    EXPECT_EQ(1, vlos::MessageBox(nullptr, "L'application est d\xE9j\xE0 active.", "", vlos::OS_MB_ICONERROR));
    const std::string err = testing::internal::GetCapturedStderr();
    // Removed before the assertions, so a failing ASSERT cannot leave the sink installed for later
    // tests.
    vlos::SetMessageBoxSink(nullptr);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("L'application est d\xE9j\xE0 active.", boxes[0].text);
    EXPECT_EQ("", boxes[0].caption);
    EXPECT_EQ(vlos::OS_MB_ICONERROR, boxes[0].flags);
    EXPECT_EQ("", err);
}

TEST(MessageBoxTest, WithoutDialogsTheTextGoesToStderrAsUtf8)
{
    setenv("VELMORA_NO_DIALOGS", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, vlos::MessageBox(nullptr, "V\xE9rifiez\nla carte", "Caption", vlos::OS_MB_ICONWARNING));
    EXPECT_EQ(1, vlos::MessageBox(nullptr, "No caption", "", vlos::OS_MB_OK));
    // \xE9 comes out as the UTF-8 pair C3 A9. An empty caption drops the "caption: " prefix, and
    // each box ends with a newline.
    EXPECT_EQ("Caption: V\xC3\xA9rifiez\nla carte\nNo caption\n", testing::internal::GetCapturedStderr());
}

} // namespace
