#include "dialogue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace somma {
namespace {

// Input held in memory, which never fails.
class TextInput : public InputSource {
public:
    explicit TextInput(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

private:
    std::string text_;
};

std::error_code keyboard_out_of_reach() {
    return std::make_error_code(std::errc::too_many_files_open);
}

TEST(Dialogue, SaysWhyNoKeyCanBeAwaitedAndStillSucceeds) {
    TextInput input("1 2 1 3\n");
    std::ostringstream output;
    std::ostringstream errors;

    EXPECT_EQ(run_dialogue(input, output, errors, keyboard_out_of_reach), 0);
    EXPECT_TRUE(output.str().ends_with(": 5/6\n")) << output.str();
    const std::string warning = errors.str();
    EXPECT_TRUE(warning.starts_with("Attenzione: ")) << warning;
    EXPECT_NE(warning.find(keyboard_out_of_reach().message()), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), warning.size() - 1) << "one line: " << warning;
}

}  // namespace
}  // namespace somma
