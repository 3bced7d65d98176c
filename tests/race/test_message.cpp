// The banners: blink timing, the NEW RECORD! lifetime, priority and placement.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "picture.h"
#include "race/message.h"
#include "race/timer.h"

namespace {

struct Rect {
    int x, y, w, h;
};

// Where each banner lies on the sheet and where its top-left corner lands in the frame buffer.
struct BannerPlace {
    const char* name;
    Rect source;
    int fb_x, fb_y;
    uint8_t index;  // the banner's own colour on the fixture sheet
};

const BannerPlace READY = {"READY?", {12, 3, 174, 46}, 173, 192, 1};
const BannerPlace RETRY = {"RETRY?", {16, 51, 168, 90}, 176, 170, 2};
const BannerPlace RECORD = {"NEW RECORD!", {2, 143, 196, 93}, 162, 169, 3};

constexpr uint8_t SHEET_GROUND = 9;  // shows a source rectangle taken off by a pixel

struct Banners {
    MESSAGEWORK mes{};
    TIMERWORK clock{};
    WGBITMAP fb = make_frame_buffer();

    Banners() {
        mes.mes_chr = make_picture(200, 240);
        fill(mes.mes_chr, 0, 0, 200, 240, SHEET_GROUND);
        for (const BannerPlace* b : {&READY, &RETRY, &RECORD}) {
            fill(mes.mes_chr, b->source.x, b->source.y, b->source.w, b->source.h, b->index);
        }
        init_mes(&mes);
        clock.t_fact = 1.0;
    }
    // Frames (counted from 1) in which f_flash changed.
    std::vector<int> toggles(int frames) {
        std::vector<int> at;
        for (int f = 1; f <= frames; ++f) {
            const int16_t before = mes.f_flash;
            move_mes(&mes, &clock);
            if (mes.f_flash != before) {
                at.push_back(f);
            }
        }
        return at;
    }
};

// The banner's four corners are its own colour and the pixels just outside are untouched.
void expect_banner(const WGBITMAP& fb, const BannerPlace& b) {
    SCOPED_TRACE(b.name);
    const int l = b.fb_x;
    const int t = b.fb_y;
    const int r = l + b.source.w - 1;
    const int d = t + b.source.h - 1;
    for (const auto& [x, y] : {std::pair{l, t}, {r, t}, {l, d}, {r, d}}) {
        EXPECT_EQ(pixel(fb, x, y), b.index) << x << "," << y;
    }
    EXPECT_EQ(pixel(fb, l - 1, t), 0);
    EXPECT_EQ(pixel(fb, r + 1, t), 0);
    EXPECT_EQ(pixel(fb, l, t - 1), 0);
    EXPECT_EQ(pixel(fb, l, d + 1), 0);
}

const std::vector<int> BLINK = {7, 13, 19, 25, 32, 38, 44, 50, 57};

TEST(MoveMes, BlinksEveryQuarterSecondOfGameTime) {
    for (const int which : {0, 1, 2}) {
        SCOPED_TRACE(which);
        Banners k;
        (which == 0 ? k.mes.f_ready : which == 1 ? k.mes.f_retry : k.mes.f_record) = 1;
        k.mes.rs = 0.0;  // keep NEW RECORD! up for the whole run
        EXPECT_EQ(k.toggles(60), BLINK);
        EXPECT_EQ(k.mes.f_flash, 1);
    }
}

TEST(MoveMes, BlinkFollowsTheFrameTime) {
    Banners k;
    k.mes.f_ready = 1;
    k.clock.t_fact = 2.5;  // 0.4 per frame
    EXPECT_EQ(k.toggles(10), (std::vector<int>{3, 5, 8, 10}));
}

TEST(MoveMes, NewRecordClearsItselfInIts25thFrame) {
    Banners k;
    k.mes.f_record = 1;
    for (int f = 1; f <= 24; ++f) {
        move_mes(&k.mes, &k.clock);
        ASSERT_EQ(k.mes.f_record, 1) << f;
    }
    move_mes(&k.mes, &k.clock);
    EXPECT_EQ(k.mes.f_record, 0);
    EXPECT_EQ(k.mes.rsw, 0.0);
}

// Only the first active banner moves: NEW RECORD! does not age under READY? or RETRY?.
TEST(MoveMes, NewRecordWaitsBehindTheOtherBanners) {
    for (const bool ready : {true, false}) {
        Banners k;
        k.mes.f_record = 1;
        (ready ? k.mes.f_ready : k.mes.f_retry) = 1;
        k.toggles(40);
        EXPECT_EQ(k.mes.f_record, 1);
        EXPECT_EQ(k.mes.rsw, 0.0);
    }
}

TEST(MoveMes, NothingMovesWithoutABanner) {
    Banners k;
    k.mes.sw = 0.9;
    k.mes.f_flash = 1;
    k.toggles(10);
    EXPECT_EQ(k.mes.sw, 0.9);
    EXPECT_EQ(k.mes.f_flash, 1);
}

TEST(PrnMes, DrawsOnlyTheFirstActiveBannerWhileFlashing) {
    struct Case {
        int16_t ready, retry, record, flash;
        const BannerPlace* shown;
    };
    const Case cases[] = {
        {1, 0, 0, 1, &READY},  {0, 1, 0, 1, &RETRY},  {0, 0, 1, 1, &RECORD},
        {1, 1, 1, 1, &READY},  {1, 0, 1, 1, &READY},  {0, 1, 1, 1, &RETRY},
        {1, 1, 1, 0, nullptr}, {0, 0, 1, 0, nullptr}, {0, 0, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ready << c.retry << c.record << c.flash);
        Banners k;
        k.mes.f_ready = c.ready;
        k.mes.f_retry = c.retry;
        k.mes.f_record = c.record;
        k.mes.f_flash = c.flash;
        prn_mes(&k.fb, &k.mes);
        if (c.shown == nullptr) {
            EXPECT_TRUE(blank(k.fb));
            continue;
        }
        expect_banner(k.fb, *c.shown);
        // Nothing else of the sheet is copied.
        int drawn = 0;
        for (int y = 0; y < 440; ++y) {
            for (int x = 0; x < 520; ++x) {
                drawn += pixel(k.fb, x, y) != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(drawn, c.shown->source.w * c.shown->source.h);
    }
}

TEST(InitMes, ClearsFlagsAndAccumulatorsAndSetsTheRates) {
    MESSAGEWORK m{};
    m.f_ready = m.f_retry = m.f_record = m.f_flash = m.f_play = m.f_coas = 1;
    m.sw = m.rsw = m.tsw = m.ssw = 0.5;
    init_mes(&m);
    EXPECT_EQ(m.f_ready + m.f_retry + m.f_record + m.f_flash + m.f_play + m.f_coas, 0);
    EXPECT_EQ(m.sw + m.rsw + m.tsw + m.ssw, 0.0);
    EXPECT_EQ(m.s, 0.16);
    EXPECT_EQ(m.rs, 0.04);
    EXPECT_EQ(m.ts, 0.0015);
    EXPECT_EQ(m.ss, 0.00015);
}

}  // namespace
