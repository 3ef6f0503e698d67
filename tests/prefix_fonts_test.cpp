// The prefixes the programs run in have the fonts with which the system
// draws a window: its caption and message fonts, and Marlett, whose letters
// are the caption buttons' symbols. A font that is missing is replaced by
// another face without an error, so each is asked for by name and the face
// that the system chose is compared.
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct dc_deleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using dc_owner = std::unique_ptr<std::remove_pointer_t<HDC>, dc_deleter>;

struct font_deleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using font_owner = std::unique_ptr<std::remove_pointer_t<HFONT>, font_deleter>;

struct row {
    const char* name;
    LOGFONTA font;
};

std::vector<row> system_fonts() {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    LOGFONTA marlett{};
    marlett.lfHeight = metrics.lfCaptionFont.lfHeight;
    marlett.lfCharSet = SYMBOL_CHARSET;
    lstrcpynA(marlett.lfFaceName, "Marlett", LF_FACESIZE);
    return {{"caption font", metrics.lfCaptionFont},
            {"message font", metrics.lfMessageFont},
            {"caption buttons' symbols", marlett}};
}

TEST(prefix_fonts_test, each_font_of_a_window_is_itself_and_true_type) {
    const dc_owner dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    for (const row& r : system_fonts()) {
        SCOPED_TRACE(r.name);
        const font_owner font(CreateFontIndirectA(&r.font));
        ASSERT_TRUE(font);
        const HGDIOBJ previous = SelectObject(dc.get(), font.get());
        char face[LF_FACESIZE] = {};
        GetTextFaceA(dc.get(), LF_FACESIZE, face);
        TEXTMETRICA text{};
        GetTextMetricsA(dc.get(), &text);
        SelectObject(dc.get(), previous);
        EXPECT_EQ(std::string(face), r.font.lfFaceName) << "the prefix lacks the font (fonts-wine)";
        EXPECT_TRUE(text.tmPitchAndFamily & TMPF_TRUETYPE) << face << " is a bitmap font";
    }
}

}  // namespace
