#include "platform/file_chooser.h"

#include <deque>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace kelvane {
namespace {

// Answers each run of the picker from a script and records what it was shown.
struct ScriptedPicker {
    std::deque<std::optional<Text>> answers;
    std::vector<Text> shown;

    FilePicker picker() {
        return [this](const Text& current) {
            shown.push_back(current);
            std::optional<Text> answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

TEST(FileChooser, RemembersThePathOfTheLastOk) {
    const Text first = text_from_utf8("/home/用户/切片/images/page_03.jpg");
    const Text second = "/tmp/page_01.png";
    ScriptedPicker script{{std::nullopt, first, std::nullopt, Text(), second}, {}};
    FileChooser chooser(script.picker());

    struct Step {
        bool ok;
        Text file_name;
    };
    const Step steps[] = {
        {false, Text()},  // Cancel at first use
        {true, first},    // OK
        {false, first},   // Cancel keeps the path
        {false, first},   // an empty answer counts as Cancel
        {true, second},   // OK again
    };
    for (const Step& step : steps) {
        EXPECT_EQ(chooser.choose_file(), step.ok);
        EXPECT_EQ(chooser.file_name(), step.file_name);
    }
    // Each run opens on the path of the last OK.
    EXPECT_EQ(script.shown, (std::vector<Text>{Text(), Text(), first, first, first}));
}

TEST(FileChooser, WithoutPickerIsCancel) {
    FileChooser chooser{FilePicker()};
    EXPECT_FALSE(chooser.choose_file());
    EXPECT_EQ(chooser.file_name(), Text());
}

}  // namespace
}  // namespace kelvane
