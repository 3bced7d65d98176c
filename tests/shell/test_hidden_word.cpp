// The hidden word that turns on the frame-measurement display.
#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "shell/keys.h"

namespace {

struct Typing {
    std::string keys;
    bool turned_on;
};

// The test list shows a case by its keys, not by the bytes of the string (an address that
// differs from run to run).
void PrintTo(const Typing& typing, std::ostream* out) {
    *out << '"' << typing.keys << '"';
}

class HiddenWord : public ::testing::TestWithParam<Typing> {};

TEST_P(HiddenWord, OnlyTheSevenLettersAsTheFirstKeysTurnTheDisplayOn) {
    char word[8] = {'W', 'U', 'M', 'P', 'H', 'A', 'Z', 0};
    int32_t matched = 0;
    int16_t on = 0;
    for (const char c : GetParam().keys) {
        kakusi(word, &matched, static_cast<int8_t>(c), &on);
    }
    EXPECT_EQ(on != 0, GetParam().turned_on) << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HiddenWord,
    ::testing::Values(Typing{"WUMPHAZ", true},
                      // Keys after the word change nothing.
                      Typing{"WUMPHAZQQQ", true}, Typing{"WUMPHA", false},
                      // Any other key first cuts the word off for good.
                      Typing{"XWUMPHAZ", false},
                      // An auto-repeat of W is a second press that does not match U.
                      Typing{"WWUMPHAZ", false}, Typing{"WUMPHAXWUMPHAZ", false},
                      // Letters are compared as virtual-key codes: upper case.
                      Typing{"wumphaz", false}),
    [](const ::testing::TestParamInfo<Typing>& info) {
        std::string name = "case" + std::to_string(info.index) + "_";
        for (const char c : info.param.keys) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

}  // namespace
