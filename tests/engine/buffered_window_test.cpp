#include "engine/buffered_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/replace_command.h"
#include "fake_window.h"

namespace kelvane {
namespace {

using ::testing::ElementsAre;
using testing::FakePictureSizes;
using testing::FakeWindow;

// Counts the writes that reach the real window.
class CountingWindow : public FakeWindow {
public:
    void set_text(EditBox box, const Text& text) override {
        ++writes[static_cast<int>(box)];
        FakeWindow::set_text(box, text);
    }
    int writes[3] = {0, 0, 0};
};

TEST(BufferedWindow, HoldsTheBoxesUntilFlushAndPassesTheRestThrough) {
    CountingWindow real;
    real.put(EditBox::编辑框1, "code");
    {
        BufferedWindow buffered(real);
        EXPECT_EQ(buffered.text(EditBox::编辑框1), Text("code"));
        buffered.set_text(EditBox::编辑框1, "a");
        buffered.set_text(EditBox::编辑框1, "b");
        EXPECT_EQ(buffered.text(EditBox::编辑框1), Text("b"));
        EXPECT_EQ(real.text(EditBox::编辑框1), Text("code"));  // not yet written

        buffered.set_text(EditBox::编辑框_路径, "p");  // runs its handler at once
        EXPECT_THAT(real.path_writes, ElementsAre(Text("p")));
        buffered.set_status_text(1, "m");
        EXPECT_EQ(real.status_writes.size(), 1u);

        buffered.flush();
        EXPECT_EQ(real.text(EditBox::编辑框1), Text("b"));
        EXPECT_EQ(real.writes[0], 1);
        EXPECT_EQ(real.writes[1], 0);  // 编辑框2 was never written
        buffered.set_text(EditBox::编辑框2, "links");
    }  // the destructor flushes what is pending
    EXPECT_EQ(real.text(EditBox::编辑框2), Text("links"));
    EXPECT_EQ(real.writes[0], 1);
    EXPECT_EQ(real.writes[1], 1);
}

// A run through the buffer ends with the same window as a run without it,
// with one write per box.
TEST(BufferedWindow, SequenceRunEndsAsWithoutTheBuffer) {
    const Text code("<img src=\"images/p_01.jpg\"><img src=\"images/p_02.jpg\"><img src=\"images/p_03.jpg\">");
    const Text links("http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg");
    FakePictureSizes sizes;

    FakeWindow direct;
    direct.sequence_checked = true;
    direct.put(EditBox::编辑框1, code);
    direct.put(EditBox::编辑框2, links);
    replace_and_copy(direct, sizes);

    CountingWindow real;
    real.sequence_checked = true;
    real.put(EditBox::编辑框1, code);
    real.put(EditBox::编辑框2, links);
    {
        BufferedWindow buffered(real);
        replace_and_copy(buffered, sizes);
    }

    EXPECT_EQ(real.text(EditBox::编辑框1), direct.text(EditBox::编辑框1));
    EXPECT_EQ(real.text(EditBox::编辑框2), direct.text(EditBox::编辑框2));
    EXPECT_EQ(real.clipboard_writes, direct.clipboard_writes);
    EXPECT_EQ(real.status_writes, direct.status_writes);
    EXPECT_EQ(real.list, direct.list);
    EXPECT_EQ(real.writes[0], 1);
    EXPECT_EQ(real.writes[1], 1);
}

}  // namespace
}  // namespace kelvane
