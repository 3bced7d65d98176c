// The message boxes as the game draws them: their glyphs, layout, picture and report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framed_image.h"
#include "platform/box/box.h"
#include "platform/box/box_font.h"
#include "platform/log.h"

namespace {

using platform::BoxButtons;
using platform::BoxIcon;

// Every text the boxes show, the game's and the translations'.
const char* const game_texts[] = {
    "ファイル：ql8_snd.dat が見つかりません！",
    "プログラムを終了します.",
    "ファイルエラー",
    "タイマーの使い過ぎ。",
    "DirectXがｲﾝｽﾄｰﾙされていないので,",
    "ﾌﾙｽｸﾘｰﾝ表示できません.",
    "QUORL008",
    "Hoxen Glimp! について",
    "OK Retry Cancel",
    "file quorl008.wri not found",
};

// The glyph lookup falls back to the question mark for a character it lacks, so the test compares
// the found glyph's own code with the one asked for. A missing character then fails here instead
// of showing as '?' in a box.
TEST(BoxFont, HasAGlyphForEveryCharacterOfTheTextsAndQuestionMarksForOthers) {
    for (const char* text : game_texts) {
        // The loop has no step of its own: next_code moves p past the whole UTF-8 sequence it
        // decodes, which may be one byte or several.
        for (const char* p = text; *p != 0;) {
            const uint32_t code = platform::next_code(p);
            EXPECT_EQ(platform::box_glyph(code).code, code) << text << " U+" << std::hex << code;
        }
    }
    for (int32_t i = 1; i < platform::BOX_GLYPH_COUNT; ++i) {
        // Strictly ascending codes also rule out duplicates. A binary search needs this order, so
        // a new glyph has to go in at its place by code.
        ASSERT_LT(platform::box_glyphs[i - 1].code, platform::box_glyphs[i].code);  // searchable
    }
    EXPECT_EQ(platform::box_glyph(0x4E00).code, uint32_t{'?'});  // 一 is in no text
    EXPECT_EQ(platform::box_text_width("A一"),
              platform::box_glyph('A').advance + platform::box_glyph('?').advance);
    // Japanese characters are full width, half-width katakana half.
    EXPECT_EQ(platform::box_glyph(0x30D5).advance, 16);  // フ
    EXPECT_EQ(platform::box_glyph(0xFF8C).advance, 8);   // ﾌ
}

using FramedBox = FramedImage<60>;

// Opaque blue ink on opaque yellow paper makes the blend readable: red and green both fall from
// 255 to 0 as coverage rises.
TEST(BoxFont, BlendsInkOverPaperByCoverageAndClips) {
    constexpr uint32_t INK = 0xFF0000FF, PAPER = 0xFFFFFF00;
    FramedBox f;
    for (int32_t y = 0; y < FramedBox::H; ++y) {
        for (int32_t x = 0; x < FramedBox::W; ++x) {
            // Only the picture inside the frame is painted with paper. The margin keeps its guard
            // value, which the last check relies on.
            f.buffer[(FramedBox::Y + y) * FramedBox::PITCH + FramedBox::X + x] = PAPER;
        }
    }
    platform::draw_box_text(f.image(), 3, 2, "W", INK, PAPER);
    const platform::BoxGlyph& g = platform::box_glyph('W');
    int full = 0, none = 0;
    for (int32_t r = 0; r < g.height; ++r) {
        for (int32_t c = 0; c < g.width; ++c) {
            // Coverage is stored as text, one hexadecimal digit per pixel, row after row: '0' is
            // bare paper and 'f' is full ink.
            const char level = g.coverage[r * g.width + c];
            const uint32_t got = f.at(3 + g.left + c, 2 + g.top + r);
            if (level == 'f') {
                EXPECT_EQ(got, INK);
                ++full;
            } else if (level == '0') {
                EXPECT_EQ(got, PAPER);  // not painted over
                ++none;
            } else {
                // Since 255 is 17 times 15, the division leaves no remainder and the expected
                // value is exact. For '8' it is 255 - 255 * 8 / 15 = 255 - 136 = 119.
                const uint32_t want_r =
                    0xFF - 0xFF * (level <= '9' ? level - '0' : level - 'a' + 10) / 15;
                EXPECT_EQ(got >> 16 & 0xFF, want_r) << level;
                EXPECT_EQ(got >> 8 & 0xFF, want_r) << level;
            }
        }
    }
    // Without these two counts the loop could pass on a glyph that had no fully inked or no empty
    // pixel, leaving those branches untested.
    EXPECT_GT(full, 0);
    EXPECT_GT(none, 0);
    // Text that starts left of or above the picture, or near its far sides, has to be cut pixel by
    // pixel. A write outside would land in the margin.
    for (const int32_t x : {-9, 55}) {
        for (const int32_t y : {-10, 20}) {
            platform::draw_box_text(f.image(), x, y, "Wg秒", INK, PAPER);
        }
    }
    EXPECT_TRUE(f.margin_untouched());
}

TEST(BoxLayout, ButtonsAnswersAndPlaces) {
    const struct {
        BoxButtons buttons;
        std::vector<int> answers;
        int escape;
    } cases[] = {
        {BoxButtons::Ok, {platform::IDOK}, platform::IDOK},
        {BoxButtons::RetryCancel, {platform::IDRETRY, platform::IDCANCEL}, platform::IDCANCEL},
    };
    // Both sets of buttons get the same two-line text and translation, so the places can be
    // checked by the same rules.
    for (const auto& c : cases) {
        const platform::BoxLayout box =
            platform::lay_out_box("一行目のかなり長いテキストです\nline two", "first\nsecond",
                                  "QUORL008", BoxIcon::Exclamation, c.buttons);
        ASSERT_EQ(box.buttons.size(), c.answers.size());
        EXPECT_EQ(box.default_button, 0);  // Retry or OK
        // Escape has to give an answer even where there is no Cancel button: the box with OK alone
        // answers IDOK.
        EXPECT_EQ(box.escape_answer, c.escape);
        EXPECT_EQ(box.lines,
                  (std::vector<std::string>{"一行目のかなり長いテキストです", "line two"}));
        EXPECT_EQ(box.english, (std::vector<std::string>{"first", "second"}));
        EXPECT_GE(box.width, box.text_x + platform::box_text_width(box.lines[0].c_str()));
        // The translation stands below the text and has two lines here, so its second line is the
        // lowest text the buttons must clear.
        const int32_t text_bottom = box.english_y + 2 * platform::BOX_LINE_H;
        for (size_t i = 0; i < box.buttons.size(); ++i) {
            const platform::BoxButton& b = box.buttons[i];
            EXPECT_EQ(b.answer, c.answers[i]);
            EXPECT_GE(b.y, text_bottom);
            EXPECT_LE(b.y + b.h, box.height);
            EXPECT_GE(b.x, 0);
            EXPECT_LE(b.x + b.w, box.width);
            // A button covers x to x + w - 1 and y to y + h - 1. The first and last pixels are
            // tested because an error of one in the hit test shows there. For the second button, x
            // - 1 also proves that the two buttons do not touch.
            EXPECT_EQ(platform::button_at(box, b.x, b.y), static_cast<int>(i));
            EXPECT_EQ(platform::button_at(box, b.x + b.w - 1, b.y + b.h - 1), static_cast<int>(i));
            EXPECT_EQ(platform::button_at(box, b.x - 1, b.y), -1);  // the margin or the gap
        }
        EXPECT_EQ(platform::button_at(box, box.text_x, box.text_y), -1);
    }
}

TEST(BoxPicture, ShowsEachLineWhereTheLayoutPutsIt) {
    const platform::BoxLayout box =
        platform::lay_out_box("タイマーの使い過ぎ。", "too many timers in use", "QUORL008",
                              BoxIcon::Exclamation, BoxButtons::RetryCancel);
    // Zero serves as the mark for a pixel not yet drawn, which the loop at the end of the test
    // looks for.
    std::vector<uint32_t> pixels(static_cast<size_t>(box.width) * box.height, 0);
    platform::draw_box({pixels.data(), box.width, box.height, box.width}, box, 0, -1);
    // Each line as draw_box_text alone draws it on the face.
    const auto line_matches = [&](const char* text, int32_t x, int32_t y, uint32_t ink,
                                  uint32_t paper) {
        // The comparison picture is filled with the paper colour first, so a match proves both the
        // glyphs and the background around them.
        std::vector<uint32_t> alone(pixels.size(), paper);
        platform::draw_box_text({alone.data(), box.width, box.height, box.width}, x, y, text, ink,
                                paper);
        // Only the rectangle of this one line is compared, so the other lines, the buttons and the
        // caption do not disturb the result.
        for (int32_t yy = y; yy < y + platform::BOX_FONT_HEIGHT; ++yy) {
            for (int32_t xx = x; xx < x + platform::box_text_width(text); ++xx) {
                if (pixels[static_cast<size_t>(yy) * box.width + xx] !=
                    alone[static_cast<size_t>(yy) * box.width + xx]) {
                    return false;
                }
            }
        }
        return true;
    };
    EXPECT_TRUE(line_matches("タイマーの使い過ぎ。", box.text_x, box.text_y, platform::BOX_INK,
                             platform::BOX_FACE));
    EXPECT_TRUE(line_matches("too many timers in use", box.text_x, box.english_y,
                             platform::BOX_GREY_INK, platform::BOX_FACE));
    // The caption text is centred vertically in its bar, six pixels from the left.
    EXPECT_TRUE(line_matches("QUORL008", 6,
                             (platform::BOX_CAPTION_H - platform::BOX_FONT_HEIGHT) / 2,
                             platform::BOX_CAPTION_INK, platform::BOX_CAPTION));
    // Nothing is left undrawn.
    for (const uint32_t p : pixels) {
        ASSERT_NE(p, 0u);
    }
}

// Text and translation are paired line by line, and the title stands once, before the first line.
// With "one\ntwo" and "1", the second line has no partner and is reported without brackets. An
// empty translation and a null one give the same report.
TEST(BoxReport, EachLineWithItsTranslation) {
    const struct {
        const char* text;
        const char* english;
        const char* want;
    } cases[] = {
        {"ファイル：bgm.drm が見つかりません！\nプログラムを終了します.",
         "file bgm.drm not found\nthe program will end",
         "ファイルエラー: ファイル：bgm.drm が見つかりません！ (file bgm.drm not found)\n"
         "プログラムを終了します. (the program will end)\n"},
        {"one\ntwo", "1", "ファイルエラー: one (1)\ntwo\n"},
        {"one", "", "ファイルエラー: one\n"},
        {"one", nullptr, "ファイルエラー: one\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::box_report(c.text, c.english, "ファイルエラー"), c.want);
    }
}

}  // namespace
