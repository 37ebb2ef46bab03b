// The clipboard through SDL2: what is put there reads back, any UTF-8 text,
// and the last text put wins.
#include "host/Clipboard.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

namespace clipboard_test {

TEST(ClipboardTest, TextPutThereReadsBack)
{
    GX_REQUIRE_GL();  // the window system runs while a surface exists
    const char* texts[] = {"Learn iOS: https://ios-tutorials.example/store/us", "学习iOS开发 — تعلم", "$(rm -rf ~); `x`"};
    for (const char* text : texts) {
        std::string error;
        ASSERT_TRUE(host::setClipboardText(text, &error)) << error;
        EXPECT_EQ(host::clipboardText(), text);
    }
}

}  // namespace clipboard_test
