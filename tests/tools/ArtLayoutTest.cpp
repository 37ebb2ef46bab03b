// The built package's art placed with the scenes' layout tables at the ten
// design sizes: nothing overlaps what it must not, nothing leaves the screen
// or its strip, band or row. The frame sizes come from the package (the
// sheets in every size and language the scenes load); the positions from
// the scenes' tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tools/artmanifest/ArtManifest.h"
#include "tools/sheetreader/SheetReader.h"

namespace art_layout_test {

// Both sides start at zero, so a default Size can serve as a running maximum that std::max grows
// frame by frame.
struct Size {
    double w = 0;
    double h = 0;
};

// The width doubles as the key of the layout tables below, which are looked up by
// static_cast<int>(w). The tablet flag picks between formulas where phones and tablets are laid
// out by different rules.
struct Screen {
    double w;
    double h;
    bool tablet;
};

// No two screens share a width, which is what lets the tables be keyed by width alone. A new
// screen needs a row in the tables read with at(), which throws std::out_of_range for an unknown
// width. The 1334 screen has to stay first, because topRow fills its table from the first screen
// it is given.
const Screen kScreens[] = {{1334, 750, false},  {1792, 828, false},  {2208, 1242, false}, {2436, 1125, false},
                           {2532, 1170, false}, {2688, 1242, false}, {2048, 1536, true},  {2224, 1668, true},
                           {2266, 1488, true},  {2388, 1668, true}};

std::string packageDir()
{
    return GX_PACKAGE_DIR;
}

// Frame sizes of the package's sheets, read once.
class Package {
public:
    // The untrimmed size of a frame, the largest over the sheet's languages.
    Size frame(const std::string& stem, const std::string& name, bool languages = false)
    {
        // Width and height grow separately, so the result may be a box that no single language
        // has: 100 by 40 in one and 80 by 50 in another give 100 by 50. A layout that holds this
        // box holds every language's frame.
        Size size;
        const std::vector<std::string> codes =
            languages ? artmanifest::allLanguages() : std::vector<std::string>{"cn"};
        for (const std::string& code : codes) {
            const sheetreader::Frame* f = list(artmanifest::languagePrefix(code) + stem).find(name);
            // A missing frame is recorded as a failure and the loop goes on, since ASSERT_NE
            // cannot be used in a function that returns a value. The size then stays at what the
            // other languages gave, or zero, so later checks on it mean little until this failure
            // is gone.
            EXPECT_NE(f, nullptr) << name << " in " << stem;
            if (f) {
                size.w = std::max(size.w, static_cast<double>(f->sourceWidth));
                size.h = std::max(size.h, static_cast<double>(f->sourceHeight));
            }
        }
        return size;
    }

    // The opaque part of a frame within its untrimmed canvas: x from the
    // left, y from the bottom (as the scenes place sprites).
    void opaque(const std::string& stem, const std::string& name, double* left, double* bottom, double* w, double* h)
    {
        // The stem is used as given, with no language prefix. The frame's offset counts from the
        // centre of the canvas: a frame 40 wide with offsetX 10 on a canvas 100 wide has its left
        // edge at 50 + 10 - 20 = 40.
        const sheetreader::Frame* f = list(stem).find(name);
        // This leaves opaque but not the calling test, and the four outputs keep their old values.
        // Callers therefore set them to zero first.
        ASSERT_NE(f, nullptr) << name << " in " << stem;
        *left = f->sourceWidth / 2.0 + f->offsetX - f->width / 2.0;
        *bottom = f->sourceHeight / 2.0 + f->offsetY - f->height / 2.0;
        *w = f->width;
        *h = f->height;
    }

    // The name is a file name with its extension, relative to the package directory, and it is
    // also the key of the cache.
    Size picture(const std::string& name)
    {
        auto it = _pictures.find(name);
        if (it == _pictures.end()) {
            sheetreader::Texture texture;
            std::string error;
            EXPECT_TRUE(sheetreader::readTexture(packageDir() + "/" + name, texture, &error, false)) << error;
            // The entry is stored even when the read failed, so a bad picture is reported once for
            // each Package and not at every screen that uses it.
            it = _pictures.emplace(name, Size{static_cast<double>(texture.width), static_cast<double>(texture.height)})
                     .first;
        }
        return it->second;
    }

private:
    // The returned reference stays valid while more sheets are read, because std::map does not
    // move its elements on insertion. Frame pointers taken from a list rely on that too.
    const sheetreader::FrameList& list(const std::string& stem)
    {
        auto it = _lists.find(stem);
        if (it == _lists.end()) {
            sheetreader::FrameList list;
            std::string error;
            EXPECT_TRUE(sheetreader::readFrameList(packageDir() + "/" + stem + ".pv.plist", list, &error)) << error;
            // A list that failed to read is stored as well, so the file is not opened again for
            // the next frame of the same sheet.
            it = _lists.emplace(stem, std::move(list)).first;
        }
        return it->second;
    }

    // The key is the whole stem, language prefix and size suffix included, so the same sheet in
    // two languages takes two entries.
    std::map<std::string, sheetreader::FrameList> _lists;
    std::map<std::string, Size> _pictures;
};

// GoogleTest builds a new fixture for each test, so the sheets cached in package are shared by the
// screens of one test but read again by the next test.
class ArtLayout : public ::testing::Test {
protected:
    Package package;
};

// The size suffix of the sheets that come in three sizes.
std::string three(double w)
{
    // Comparing doubles with == is exact here because the widths are whole numbers. Every tablet
    // is wider than 1792 and so takes the -hd sheets.
    return w > 1792 ? "-hd" : w == 1792 ? "1792" : "1334";
}

// Pictures chosen by width: 1334 up to 1334, 1792 at 1792, else 2048.
std::string byWidth(double w)
{
    return w <= 1334 ? "1334" : w == 1792 ? "1792" : "2048";
}

// The lessons' design is 1334 by 750. Phones scale it by height and tablets by width: 2436 by 1125
// gives 1125 / 750 = 1.5, and 2048 by 1536 gives 2048 / 1334, about 1.535.
double designScale(const Screen& s)
{
    return s.tablet ? s.w / 1334 : s.h / 750;
}

// The height of the strip along the top edge, so its lower edge is at the screen's height less
// this value. It does not grow steadily with the width (230 at 2208 but 200 at 2436), so it has to
// be a table and not a formula.
int stripHeight(double w)
{
    static const std::map<int, int> heights = {{1334, 130}, {1792, 160}, {2208, 230}, {2436, 200}, {2532, 200},
                                               {2688, 220}, {2048, 230}, {2224, 230}, {2266, 230}, {2388, 230}};
    return heights.at(static_cast<int>(w));
}

// The order is that of the courses: the home test takes entry course - 1 and appends the chapter
// number, which makes icon1.png for course 1, chapter 1.
const char* const kIcons[] = {"icon", "swiftui_icon", "swift_icon", "objectivec_icon", "iosgithub_icon"};

// ---- home -----------------------------------------------------------------------

TEST_F(ArtLayout, HomeIconsRingsTitleAndDotsStayApart)
{
    struct Row {
        // The x and y values are centres, y counted from the bottom of the screen, while titleDrop
        // counts down from the top. The rows below are filled by position, so a field added or
        // moved here must be added or moved in each of them.
        double firstColumnX, row1Y, row2Y, columnStep, smallStep, titleDrop, titleFont;
    };
    const std::map<int, Row> rows = {
        {2688, {375, 710, 325, 490, 39, 320, 43}}, {2532, {390, 655, 295, 437, 39, 275, 38}},
        {2436, {340, 645, 285, 437, 39, 275, 38}}, {2208, {316, 685, 315, 394, 39, 330, 42}},
        {1792, {268, 465, 195, 314, 29, 210, 26}}, {1334, {185, 416, 193, 240, 24, 200, 24}},
        {2388, {320, 970, 452, 435, 40, 400, 42}}, {2266, {322, 850, 412, 405, 40, 400, 42}},
        {2224, {300, 970, 472, 405, 40, 400, 42}}, {2048, {270, 910, 442, 374, 40, 370, 40}},
    };
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const Row r = rows.at(static_cast<int>(s.w));
        const std::string stem = "SceanIndex" + three(s.w);
        // One size for all courses: the page is checked with the widest and the tallest icon of
        // any course and language, so each course's page is covered by a single pass.
        Size icon;
        for (int course = 1; course <= 5; ++course) {
            // The fifth course has ten chapter icons and the others nine.
            for (int chapter = 1; chapter <= (course == 5 ? 10 : 9); ++chapter) {
                const Size size = package.frame(stem, kIcons[course - 1] + std::to_string(chapter) + ".png", true);
                icon.w = std::max(icon.w, size.w);
                icon.h = std::max(icon.h, size.h);
            }
        }
        // The widest ring. Its width also stands in for its height in the row checks below, which
        // treat the ring as round.
        double ring = 0;
        for (int chapter = 1; chapter <= 9; ++chapter)
            ring = std::max(ring, package.frame(stem, "frame" + std::to_string(chapter) + ".png", true).w);
        const double dot = package.frame(stem, "scroll_point.png", true).w;

        // Columns side by side, inside the page.
        EXPECT_LE(icon.w, r.columnStep);
        // Rings are centred on the same columns as the icons, so they need the same room between
        // centres.
        EXPECT_LE(ring, r.columnStep);
        EXPECT_GE(r.firstColumnX - icon.w / 2, 0);
        // Five columns span four steps. On 1334 the last centre is at 185 + 4 * 240 = 1145, which
        // leaves 189 for half an icon.
        EXPECT_LE(r.firstColumnX + 4 * r.columnStep + icon.w / 2, s.w);
        // The first row above the second: icons and rings.
        const double row1Bottom = std::min(r.row1Y - icon.h / 2, r.row1Y + r.smallStep - ring / 2);
        // A ring's centre lies smallStep above its icon's centre, so either of the two may reach
        // higher. On 1334 the second row's icon is centred at 193 and its ring at 217.
        const double row2Top = std::max(r.row2Y + icon.h / 2, r.row2Y + r.smallStep + ring / 2);
        EXPECT_GE(row1Bottom, row2Top);
        // Below the course title where it drops to, and the top strip.
        const double row1Top = std::max(r.row1Y + icon.h / 2, r.row1Y + r.smallStep + ring / 2);
        // The title is centred titleDrop below the top edge, and 0.6 of its font size is taken as
        // half a line. On 1334 the limit is 750 - 200 - 14.4 = 535.6, lower than the strip's 750 -
        // 130 = 620 in the next check.
        EXPECT_LE(row1Top, s.h - r.titleDrop - 0.6 * r.titleFont);
        EXPECT_LE(row1Top, s.h - stripHeight(s.w));
        // Above the course dots, which stand smallStep apart.
        const double dotY = s.tablet            ? std::floor(s.h * 50 / 828)
                            : s.w == 2208       ? std::floor(s.h * 44 / 828)
                            : s.w > 1792        ? std::floor(s.h * 54 / 828)
                            : s.w == 1334       ? 36
                                                : 54;
        // The dots' height is cut to whole pixels: a 2048 by 1536 tablet has floor(1536 * 50 /
        // 828) = 92, while 1334 uses a plain 36. In that choice 2208 has to be tested before the
        // wider case w > 1792, which would also match it.
        EXPECT_GE(r.row2Y - icon.h / 2, dotY + dot / 2);
        EXPECT_LE(dot, r.smallStep);
    }
}

// ---- top bar and back buttons -----------------------------------------------------------

struct TopRow {
    // iconDrop is measured down from the top edge, the back buttons' y values up from the bottom.
    // All positions are centres, already in screen pixels.
    double scale, iconDrop;  // iconY = H - iconDrop
    // The fields are not in screen order: the quiz icon stands to the left of the honours icon, as
    // in 1870 against 2059 on 2388.
    double language, tips, products, review, honours, quiz;
    double listBackX, listBackY, plainBackX, plainBackY, screenBackX, screenBackY;
};

// The 2048 row is worked out from a layout 1024 wide with k = 2: the language icon is at 62 * 2 =
// 124 and the honours icon, placed from the right edge, at 2048 - 286 = 1762. The other screens
// come from the table.
TopRow topRow(const Screen& s)
{
    if (s.w == 2048) {
        const double k = s.w / 1024;
        return {k, 59 * k, 62 * k, 137 * k, 212 * k, 287 * k, s.w - 143 * k, s.w - 224 * k, 95 * k, 533 * k, 90 * k,
                590 * k, 90 * k, 630 * k};
    }
    // The table is built once, by the first call that gets past the 2048 case, and its 1334 row
    // takes s.w from that call. The first screen passed in must therefore be the 1334 one, as in
    // the loops over kScreens, for the row to hold 1334 - 185 = 1149 and 1334 - 285 = 1049.
    static const std::map<int, TopRow> rows = {
        {2388, {2.33203125, 116.6015625, 144.5859375, 319.48828125, 494.390625, 669.29296875, 2059.18359375,
                1870.2890625, 221.54296875, 1166.015625, 209.8828125, 1375.8984375, 209.8828125, 1469.1796875}},
        {2266, {2.212890625, 126.134765625, 137.19921875, 303.166015625, 469.1328125, 635.099609375, 1953.982421875,
                1774.73828125, 210.224609375, 1022.35546875, 199.16015625, 1261.34765625, 199.16015625,
                1261.34765625}},
        {2224, {2.171875, 123.796875, 134.65625, 297.546875, 460.4375, 623.328125, 1917.765625, 1741.84375,
                206.328125, 1207.5625, 195.46875, 1281.40625, 195.46875, 1368.28125}},
        {2688, {2, 115, 188, 368, 548, 728, 2333, 2153, 277, 805, 220, 975, 185, 1060}},
        {2532, {2, 105, 160, 340, 520, 700, 2192, 2012, 250, 760, 225, 910, 200, 1000}},
        {2436, {2, 105, 160, 340, 520, 700, 2096, 1916, 250, 718, 225, 910, 200, 920}},
        {1792, {2, 82, 125, 270, 405, 550, 1522, 1377, 190, 505, 175, 670, 175, 710}},
        {2208, {2, 118, 145, 315, 475, 635, 1888, 1723, 200, 808, 185, 940, 200, 1050}},
        {1334, {1, 68, 82, 185, 285, 385, s.w - 185, s.w - 285, 130, 488, 120, 580, 120, 633}},
    };
    return rows.at(static_cast<int>(s.w));
}

TEST_F(ArtLayout, TopBarIconsStandApartInTheStrip)
{
    const char* const icons[] = {"topIconLanguage.png", "topIconJiQiao.png", "topIconApp.png",
                                 "topIconLove.png",     "topIconChengJi.png", "topIconShuaTi.png"};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const TopRow r = topRow(s);
        // All six icons are measured as one box, the largest width and height over icons and
        // languages, so swapping two icons cannot break the spacing.
        Size icon;
        for (const char* name : icons) {
            const Size size = package.frame("SceanTop" + three(s.w), name, true);
            icon.w = std::max(icon.w, size.w);
            icon.h = std::max(icon.h, size.h);
        }
        // Listed from left to right, as the loop compares neighbours. Quiz comes before honours
        // here, unlike in TopRow.
        const double xs[] = {r.language, r.tips, r.products, r.review, r.quiz, r.honours};
        for (size_t i = 0; i + 1 < 6; ++i)
            EXPECT_GE(xs[i + 1] - xs[i], icon.w) << i;
        EXPECT_GE(r.language - icon.w / 2, 0);
        EXPECT_LE(r.honours + icon.w / 2, s.w);
        const double iconY = s.h - r.iconDrop;
        // On 1334 the icons' centre is at 750 - 68 = 682 and the strip reaches down to 620. That
        // leaves 68 above and 62 below, so an icon may be at most 124 tall.
        EXPECT_LE(iconY + icon.h / 2, s.h);
        EXPECT_GE(iconY - icon.h / 2, s.h - stripHeight(s.w));
    }
}

TEST_F(ArtLayout, BackButtonsStayLeftOfTheScenesTables)
{
    // The x of the tables: lesson list, tips, language, other apps.
    const std::map<int, double> listX = {{1334, 234}, {1792, 296}, {2208, 355}, {2436, 380}, {2532, 380},
                                         {2688, 415}, {2048, 360}, {2224, 180 * 2.171875}, {2266, 180 * 2.212890625},
                                         {2388, 180 * 2.33203125}};
    const std::map<int, double> tipsX = {{1334, 250}, {1792, 290}, {2208, 380}, {2436, 380}, {2532, 380},
                                         {2688, 380}, {2048, 380}, {2224, 190 * 2.171875}, {2266, 190 * 2.212890625},
                                         {2388, 190 * 2.33203125}};
    const std::map<int, double> productsX = {{1334, 220}, {1792, 280}, {2208, 360}, {2436, 380}, {2532, 380},
                                             {2688, 380}, {2048, 380}, {2224, 190 * 2.171875},
                                             {2266, 190 * 2.212890625}, {2388, 190 * 2.33203125}};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const TopRow r = topRow(s);
        const int w = static_cast<int>(s.w);
        const Size listBack = package.picture("back" + byWidth(s.w) + ".png");
        // Half the picture is added because the button is placed by its centre. On 1334 the button
        // at 130 may be up to 208 wide before it reaches the list at 234.
        EXPECT_LE(r.listBackX + listBack.w / 2, listX.at(w));
        EXPECT_LE(r.listBackY + listBack.h / 2, s.h - stripHeight(s.w));
        // The plain back button of honours and other apps (from either sheet).
        const std::string honours = s.w >= 1792 ? "SceanHornors-hd" : "SceanHornors";
        // The sheet for 1792 really is named without the s, so the name cannot be put together
        // with three(). The honours sheet has no 1792 size and uses -hd there.
        const std::string products = s.w > 1792 ? "SceanProducts-hd" : s.w == 1792 ? "SceanProduct1792" : "SceanProducts";
        // The same position serves three sheets that each carry their own back.png, so each copy
        // has to fit. All are held to the other-apps table's x.
        for (const std::string& stem : {"SceanTop" + three(s.w), honours, products}) {
            const Size plain = package.frame(stem, "back.png");
            EXPECT_LE(r.plainBackX + plain.w / 2, productsX.at(w)) << stem;
            EXPECT_LE(r.plainBackY + plain.h / 2, s.h) << stem;
        }
        const std::string screenBack =
            s.w == 1334 ? "back1334.png" : s.w == 1792 ? "back1704.png" : s.w > 1792 ? "back2048.png" : "backOthers.png";
        const Size back = package.frame("Elements", screenBack);
        // On 1334 the button is centred at 120 and the tips table starts at 250, so it may be up
        // to 260 wide.
        EXPECT_LE(r.screenBackX + back.w / 2, tipsX.at(w));
        EXPECT_LE(r.screenBackY + back.h / 2, s.h);
        // The news page's back image: backOthers on phones, back2048 on tablets.
        const Size news = package.frame("Elements", s.tablet ? "back2048.png" : "backOthers.png");
        // Tablets scale the position from a 1024 by 768 layout: 2048 by 1536 puts the image at
        // 180, 1040. Phones use 90, 520 in plain pixels, whatever their size.
        const double newsX = s.tablet ? s.w * 90 / 1024 : 90;
        const double newsY = s.tablet ? s.h * 520 / 768 : 520;
        EXPECT_GE(newsX - news.w / 2, 0);
        EXPECT_LE(newsY + news.h / 2, s.h);
    }
}

// ---- lesson lists -------------------------------------------------------------------

TEST_F(ArtLayout, ListRowsHoldTheirMarksPictureAndButtons)
{
    struct Row {
        // markX and previewX are centres, while doneX, avatarX and titleX are left edges, and the
        // checks below add half or whole widths accordingly. The table is as wide as the screen
        // less tableMargin, and row is the height of one row.
        double s, markX, titleX, avatarX, doneX, previewX, tableMargin, row;
        // The mark's centre for the SceanListRemote sheet, which differs from markX on some
        // screens.
        double remoteMarkX;
    };
    // Returns a row in screen pixels whichever way it was stored. The 2048 case multiplies its
    // values by s itself and returns early, so they are not scaled a second time below.
    auto rowOf = [](const Screen& sc) -> Row {
        const double w = sc.w;
        if (w == 2048) {
            const double s = w / 1024;
            return {s, 780 * s, 160 * s, 40 * s, 10 * s, 730 * s, 215 * s, 76 * s, 780 * s};
        }
        static const std::map<int, Row> rows = {
            {2388, {2.33203125, 784, 150, 40, 10, 740, 220, 76, 771}},
            {2266, {2.212890625, 783, 150, 40, 10, 730, 220, 72, 783}},
            {2224, {2.171875, 783, 150, 40, 10, 730, 220, 72, 771}},
            {2688, {1, 2097, 320, 90, 20, 2000, 510, 140, 2097}},
            {2532, {1, 1995, 320, 90, 20, 1895, 480, 140, 1995}},
            {2436, {1, 1895, 320, 90, 20, 1800, 480, 140, 1890}},
            {1792, {1, 1373, 270, 80, 20, 1300, 380, 105, 1373}},
            {2208, {1, 1695, 320, 90, 20, 1600, 440, 140, 1695}},
            {1334, {1, 1015, 220, 70, 14, 950, 280, 90, 1015}},
        };
        // This is a copy, so scaling it in place leaves the static table as it was for the next
        // call.
        Row r = rows.at(static_cast<int>(w));
        if (r.s != 1) {
            // Every field but s is listed. A new position has to be added here as well, or it
            // would stay unscaled on the tablets. On 2388 the row height becomes 76 * 2.33203125,
            // about 177.
            for (double* v : {&r.markX, &r.titleX, &r.avatarX, &r.doneX, &r.previewX, &r.tableMargin, &r.row,
                              &r.remoteMarkX})
                *v *= r.s;
        }
        return r;
    };
    artmanifest::Manifest manifest;
    std::string error;
    // An ASSERT, since the avatars of every sheet are looked up through the manifest and nothing
    // can be checked without it.
    ASSERT_TRUE(artmanifest::load(std::string(GX_SOURCES_DIR) + "/art/manifest.txt", manifest, &error));
    const char* const sheets[] = {"SceanList", "SwiftUI_SceanList", "Swift_SceanList", "ObjectiveC_SceanList",
                                  "iOSGithub_SceanList", "SceanListRemote"};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const Row r = rowOf(s);
        const double tableWidth = s.w - r.tableMargin;
        const std::string preview = s.w <= 1136 ? "1136" : s.w == 1334 ? "1334" : s.w == 1792 ? "1792" : "2048";
        const Size previewButton = package.picture("previewResult" + preview + ".png");
        const Size download = package.picture("rightDownload" + preview + ".png");
        for (const char* sheet : sheets) {
            SCOPED_TRACE(sheet);
            const std::string stem = std::string(sheet) + three(s.w);
            const Size done = package.frame(stem, "done.png");
            const Size arrow = package.frame(stem, "rightArrow.png");
            Size avatar;
            // The avatar names come from the manifest, so a menu picture added there is measured
            // with no change here. Each name in sheets must exist in the manifest, because the
            // result of findSheet is dereferenced at once.
            for (const std::string& name : manifest.framesOf(*manifest.findSheet(sheet))) {
                // rfind with position 0 can match at the start of the name and nowhere else, so
                // this is a test for the prefix.
                if (name.rfind("menu", 0) == 0) {
                    const Size a = package.frame(stem, name);
                    avatar.w = std::max(avatar.w, a.w);
                    avatar.h = std::max(avatar.h, a.h);
                }
            }
            const double markX = std::string(sheet) == "SceanListRemote" ? r.remoteMarkX : r.markX;
            // The arrow and the download picture are both measured at the mark's place, so the
            // wider one sets the room needed.
            const double mark = std::max(arrow.w, download.w);
            EXPECT_LE(r.doneX + done.w, r.avatarX);
            EXPECT_LE(r.avatarX + avatar.w, r.titleX);
            // On 1334 the centres are 1015 - 950 = 65 apart, which half the preview button and
            // half the mark have to share.
            EXPECT_LE(r.previewX + previewButton.w / 2, markX - mark / 2);
            // On 1334 the table is 1334 - 280 = 1054 wide and the mark is centred at 1015, so half
            // of it may take 39.
            EXPECT_LE(markX + mark / 2, tableWidth);
            for (const Size& size : {done, arrow, avatar, previewButton, download})
                EXPECT_LE(size.h, r.row);
        }
    }
}

// ---- lesson players ------------------------------------------------------------------

TEST_F(ArtLayout, PanelButtonsFitTheBandBesideTheSlider)
{
    struct Row {
        // sliderX is the slider's left end and the other x values used below are centres.
        // panelHeight reaches down from the top edge, and exitY counts up from the bottom.
        double sliderLength, panelHeight, barHeight, sliderX, exitX, exitY, knobX, shareX, tipX, modeX, mailX;
    };
    const std::map<int, Row> rows = {
        {1334, {720, 140, 96, 120, 60, 691, 120, 930, 1040, 1150, 1260}},
        {1792, {750, 160, 120, 330, 240, 768, 340, 1180, 1300, 1420, 1540}},
        {2208, {1220, 220, 160, 200, 100, 1148, 240, 1580, 1750, 1920, 2090}},
        {2436, {1090, 220, 160, 410, 310, 1038, 450, 1610, 1780, 1950, 2120}},
        {2532, {1140, 220, 160, 410, 310, 1083, 450, 1660, 1830, 2000, 2170}},
        {2688, {1150, 220, 160, 480, 360, 1155, 520, 1790, 1960, 2130, 2300}},
        {2048, {1100, 232, 160, 192, 92, 1440, 232, 1432, 1592, 1752, 1912}},
        {2224, {1220, 232, 160, 230, 120, 1576, 272, 1600, 1764, 1928, 2092}},
        {2266, {1220, 224, 132, 230, 120, 1400, 272, 1600, 1764, 1928, 2092}},
        {2388, {1380, 232, 160, 230, 120, 1576, 272, 1760, 1924, 2088, 2252}},
    };
    // Left edge and width of the band the controls must keep to, on the screens where it is
    // narrower than the screen. On 2436 it ends at 220 + 1996 = 2216; a width not listed here uses
    // the whole screen.
    const std::map<int, std::pair<double, double>> band = {{2436, {220, 1996}}, {2532, {220, 2092}},
                                                           {1792, {161, 1470}}, {2688, {246, 2200}}};
    const char* const buttons[] = {"panelHide.png", "tipOn.png", "tipOff.png", "modeHand.png", "modeEye.png",
                                   "viewQuestion.png"};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const Row r = rows.at(static_cast<int>(s.w));
        const std::string stem = "SceanViewTop" + three(s.w);
        Size icon;
        for (const char* name : buttons) {
            const Size size = package.frame(stem, name, true);
            icon.w = std::max(icon.w, size.w);
            icon.h = std::max(icon.h, size.h);
        }
        const Size exit = package.frame(stem, "exitView.png", true);
        const Size knob = package.frame(stem, "drag.png", true);
        const double y = r.exitY;  // every button shares it
        // The knob runs from the slider's x to its end.
        EXPECT_LE(r.exitX + exit.w / 2, r.sliderX - knob.w / 2);
        EXPECT_GE(r.exitX - exit.w / 2, 0);
        // At the end of its run the knob is centred on the slider's right end. On 1334 that is 120
        // + 720 = 840, 90 short of the share button's centre, to be shared by half a knob and half
        // a button.
        EXPECT_LE(r.sliderX + r.sliderLength + knob.w / 2, r.shareX - icon.w / 2);
        EXPECT_GE(r.tipX - r.shareX, icon.w);
        EXPECT_GE(r.modeX - r.tipX, icon.w);
        EXPECT_GE(r.mailX - r.modeX, icon.w);
        const auto b = band.find(static_cast<int>(s.w));
        const double bandRight = b == band.end() ? s.w : b->second.first + b->second.second;
        EXPECT_LE(r.mailX + icon.w / 2, bandRight);
        for (const Size& size : {icon, exit}) {
            EXPECT_LE(y + size.h / 2, s.h);
            // The panel covers the top panelHeight pixels. On 1334 it reaches down to 750 - 140 =
            // 610 and the buttons are centred at 691, 59 below the top edge, so that nearer edge
            // limits them to 118 in height.
            EXPECT_GE(y - size.h / 2, s.h - r.panelHeight);
        }
        EXPECT_LE(knob.h, r.panelHeight);

        // The tips bar: its icon left of the tip's text, inside the bar.
        const Size tips = package.frame("SceanView" + three(s.w), "tips.png");
        // The icon is centred 0.6 bar heights from the left and the text starts at 1.2. On 1334
        // these are 57.6 and 115.2, so the icon may be 115.2 wide before it touches the text.
        EXPECT_LE(0.6 * r.barHeight + tips.w / 2, 1.2 * r.barHeight);
        EXPECT_LE(tips.h, r.barHeight);

        // The show-panel tab hangs from the top edge and shows its lower part.
        const Size tab = package.frame(stem, "show.png", true);
        const double tabY = s.h * 710 / 750 + (s.w >= 2048 ? 50 : 25);
        // The tab's image has to reach the top edge, or a gap would show above it. On 1334 its
        // centre is at 710 + 25 = 735, so it must be at least 30 tall.
        EXPECT_GE(tabY + tab.h / 2, s.h);
        EXPECT_LE(tabY - tab.h / 2, s.h - 0.4 * tab.h);
    }
}

TEST_F(ArtLayout, KeyButtonsStandApart)
{
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        // The distance between the centres of neighbouring keys, given in design units and scaled:
        // 120 on 1334, and 130 * 828 / 750 = 143.52 on 1792. The check below is strict, so the
        // keys may not even touch.
        const double spacing = (s.w >= 1792 ? 130 : 120) * designScale(s);
        const Size key = package.frame("SceanView" + three(s.w), "key1.png");
        EXPECT_LT(key.w, spacing);
        // The captions are laid over the key's image, so none may be larger than it in either
        // direction.
        for (const char* caption : {"command.png", "backspace.png", "w.png", "zuokuohao.png"}) {
            const Size c = package.frame("SceanView" + three(s.w), caption);
            EXPECT_LE(c.w, key.w) << caption;
            EXPECT_LE(c.h, key.h) << caption;
        }
    }
}

TEST_F(ArtLayout, TipBubblesHoldTheirTextAndButton)
{
    struct Row {
        // In the checks x is the left edge of the text box and y its vertical middle, both counted
        // from the lower left corner of the bubble's untrimmed image.
        double label[4][2];  // the text's position in tip, tip2, tip3, tip4
        // Leads from the text's position to the button's lower left corner, so a negative y puts
        // the button lower than the text's middle.
        double button[2];    // the button's offset from the text
        double box[2];       // the text label's box, centred on its position
    };
    auto rowOf = [](double w) -> Row {
        // The tablets: widths from 2048 up, less the four phone widths in that range. The phones
        // follow one by one, and the last return is for 1334.
        if (w >= 2048 && w != 2208 && w != 2436 && w != 2532 && w != 2688)
            return {{{80, 140}, {78, 136}, {32, 140}, {32, 142}}, {416, -122}, {688, 262}};
        if (w == 2688)
            return {{{80, 138}, {78, 136}, {32, 140}, {32, 142}}, {418, -122}, {688, 262}};
        if (w == 2436)
            return {{{80, 140}, {78, 136}, {32, 140}, {32, 142}}, {418, -124}, {688, 262}};
        if (w == 2208 || w == 2532)
            return {{{80, 140}, {78, 136}, {32, 140}, {32, 142}}, {416, -122}, {688, 262}};
        if (w == 1792)
            return {{{61, 110}, {60, 112}, {20, 112}, {20, 112}}, {336, -98}, {514, 206}};
        return {{{49, 81}, {50, 84}, {16, 80}, {15, 84}}, {240, -72}, {416, 150}};
    };
    const char* const tips[] = {"tip.png", "tip2.png", "tip3.png", "tip4.png"};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const Row r = rowOf(s.w);
        const std::string stem = "SceanView" + three(s.w);
        const Size button = package.frame(stem, "tipButtonBg.png");
        for (int i = 0; i < 4; ++i) {
            // Zeroed because opaque leaves its outputs untouched when the frame is missing.
            double left = 0;
            double bottom = 0;
            double w = 0;
            double h = 0;
            package.opaque(stem, tips[i], &left, &bottom, &w, &h);
            // The text box and the button inside the bubble's drawing.
            EXPECT_GE(r.label[i][0], left) << tips[i];
            // The limit is the drawn part of the bubble, not its canvas, whose transparent margin
            // would let text hang outside the drawing. On 1334 the text of tip.png runs from 49 to
            // 49 + 416 = 465.
            EXPECT_LE(r.label[i][0] + r.box[0], left + w) << tips[i];
            EXPECT_GE(r.label[i][1] - r.box[1] / 2, bottom) << tips[i];
            EXPECT_LE(r.label[i][0] + r.button[0] + button.w, left + w) << tips[i];
            // One pixel of overhang below the drawing is allowed. On 1334 the button in tip.png
            // starts at 81 - 72 = 9.
            EXPECT_GE(r.label[i][1] + r.button[1], bottom - 1) << tips[i];
            // The button may not rise above the top of the text box. For tip.png on 1334 that top
            // is 81 + 75 = 156 and the button starts at 9, so it may be 147 tall.
            EXPECT_LE(r.label[i][1] + r.button[1] + button.h, r.label[i][1] + r.box[1] / 2) << tips[i];
        }
    }
}

// The bubbles that lie left of their target (tip3 below it, tip4 above it)
// may reach past the target's x: they stay on the screen for the lessons'
// rightmost targets (x 1300 of 1334) and their body keeps clear of the
// target's star, once risen to its place.
TEST_F(ArtLayout, TipBubblesThatReachPastTheirTargetKeepClearOfItAndOnScreen)
{
    struct Row {
        // Subtracting the offset gives the bubble's lower left corner, so a negative second value
        // puts it above the target: tip4 on 1334 starts 10 above before it rises.
        double offset[2][2];  // tip3, tip4: the bubble lies at target - offset
        double body;          // the body's height, from the image's bottom
        double contentX;      // the lesson's horizontal offset on the screen
    };
    auto rowOf = [](double w) -> Row {
        static const std::map<int, double> offsets = {{2436, 220}, {2532, 220}, {2688, 244}, {1792, 161}};
        // Screens without an entry show the lesson from the left edge, with no offset.
        const double x = offsets.count(static_cast<int>(w)) ? offsets.at(static_cast<int>(w)) : 0;
        if (w > 1792)
            return {{{680, 350}, {690, -20}}, 282, x};
        if (w == 1792)
            return {{{560, 290}, {560, -20}}, 224, x};
        return {{{406, 222}, {402, -10}}, 168, x};
    };
    // The bubble ends this much above the place its offset gives, and the checks use that final
    // position.
    const double rise = 30;
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const Row r = rowOf(s.w);
        const std::string stem = "SceanView" + three(s.w);
        const double star = package.frame(stem, "star.png").w / 2;
        // The rightmost target in screen pixels, before the lesson's own offset is added:
        // floor(1300 * 1.5) = 1950 on 2436.
        const double target = std::floor(1300 * designScale(s));
        for (int i = 0; i < 2; ++i) {
            const char* image = i == 0 ? "tip3.png" : "tip4.png";
            const Size bubble = package.frame(stem, image);
            const double a = r.offset[i][0];
            const double b = r.offset[i][1];
            // On 1334 tip3 starts at 1300 - 406 = 894, so it may be up to 440 wide.
            EXPECT_LE(r.contentX + target - a + bubble.w, s.w) << image << " leaves the screen";
            // A bubble no wider than a - star ends to the left of the star and cannot cover it, so
            // its height does not matter. A wider one has to clear the star vertically.
            if (bubble.w > a - star) {
                // The body lies under (tip3) or over (tip4) the star.
                const double bottom = -b + rise;  // relative to the target
                // On 1334 tip3's bottom lies at -222 + 30 = -192 and its body ends at -192 + 168 =
                // -24, so the star may reach 24 down. For tip4 the bottom is at 10 + 30 = 40,
                // which must be at or above the star's top.
                if (i == 0)
                    EXPECT_LE(bottom + r.body, -star) << image;
                else
                    EXPECT_GE(bottom, star) << image;
            }
        }
    }
}

// ---- quizzes -------------------------------------------------------------------------

TEST_F(ArtLayout, QuizMenuGridFitsBetweenTitleAndSubtitle)
{
    struct Row {
        // gridX and gridY are the left and top edges of the first tile, with the rows running
        // downwards from there. backX is the centre of the back button.
        double nameFont, countFont, gap, scale, titleX, titleY, subtitleY, gridX, gridY, backX;
    };
    auto rowOf = [](double w) -> Row {
        if (w == 2048) {
            const double a = w / 1024;
            return {std::floor(23 * a), std::floor(18 * a), std::floor(30 * a), a, 150 * a, 670 * a, 130 * a, 150 * a,
                    600 * a, 75 * a};
        }
        static const std::map<int, Row> rows = {
            {2688, {48, 38, 105, 2, 400, 1080, 140, 400, 1020, 200}}, {2532, {44, 36, 95, 2, 400, 960, 120, 400, 900, 200}},
            {2436, {44, 36, 85, 2, 400, 960, 120, 400, 900, 200}},   {2388, {44, 36, 85, 2, 400, 1420, 200, 400, 1360, 200}},
            {2266, {44, 36, 85, 2, 360, 1240, 200, 360, 1160, 180}}, {2224, {44, 36, 85, 2, 360, 1420, 200, 360, 1360, 180}},
            {2208, {43, 35, 70, 2, 300, 1080, 240, 300, 1020, 150}}, {1792, {38, 32, 16, 1, 270, 730, 76, 270, 670, 150}},
            {1334, {28, 22, 40, 1, 170, 670, 120, 170, 600, 88}},
        };
        return rows.at(static_cast<int>(w));
    };
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const Row r = rowOf(s.w);
        // This sheet comes in two sizes, not three, so 1792 shares the -hd art with the larger
        // screens.
        const std::string stem = s.w >= 1792 ? "SceanShuaTi-hd" : "SceanShuaTi1334";
        const Size blue = package.frame(stem, "itemBgBlue.png");
        const Size yellow = package.frame(stem, "itemBgYellow.png");
        // Equal sizes let the blue tile stand for both colours in the grid checks.
        EXPECT_EQ(blue.w, yellow.w);
        EXPECT_EQ(blue.h, yellow.h);
        // On 1792 the tiles are drawn smaller but still stepped by their full size. With scale 1
        // on 1334, five tiles need 170 + 5w + 160 <= 1334, so w is at most 200. Three rows must
        // end above 120 + 1.5 * 22 = 153, so 600 - 3h - 80 >= 153 and h is at most 122.
        const double drawn = s.w == 1792 ? 0.8 : 1.0;
        // Five to a row, spaced by the unscaled tile; three rows in Chinese.
        EXPECT_LE(r.gridX + 4 * (blue.w + r.gap) + blue.w * drawn, s.w);
        // The subtitle, centred on its place, holds two lines in most
        // languages.
        EXPECT_GE(r.gridY - 2 * (blue.h + r.gap) - blue.h * drawn, r.subtitleY + 1.5 * r.countFont);
        // The grid's top edge stays below the title, whose half line is taken as 0.6 of the font.
        // On 1334 that is 670 - 16.8 = 653.2 against 600.
        EXPECT_LE(r.gridY, r.titleY - 0.6 * r.nameFont);
        const Size back = package.frame(stem, "itemBack.png");
        EXPECT_LE(r.backX + back.w / 2, r.titleX);
    }
}

TEST_F(ArtLayout, QuestionScreensButtonsFitAboveNothingTheyCover)
{
    struct Row {
        // optionsY is the middle of the first option and gap the distance from one option to the
        // next. buttonsX and buttonsY give the lower left corner of the button row.
        double questionFont, textFont, gap, boxHeight, scale, questionX, optionsY, buttonsX, buttonsY, backX;
    };
    auto rowOf = [](double w, bool random) -> Row {
        if (w == 2048) {
            const double a = w / 1024;
            return {std::floor(24 * a), std::floor(20 * a), std::floor(80 * a), std::floor(68 * a), a, 170 * a,
                    516 * a, 170 * a, 106 * a, 88 * a};
        }
        // On 2532 the options start at 820 when random is false and at 760, from the table, when
        // it is true. The remaining widths do not depend on random.
        if (w == 2532 && !random)
            return {48, 42, 130, 136, 2, 400, 820, 400, 120, 200};
        static const std::map<int, Row> rows = {
            {2688, {54, 48, 130, 136, 2, 400, 820, 400, 120, 200}}, {2532, {48, 42, 130, 136, 2, 400, 760, 400, 120, 200}},
            {2436, {48, 42, 130, 136, 2, 400, 760, 400, 120, 200}}, {2388, {48, 42, 130, 136, 2, 400, 1140, 400, 200, 200}},
            {2266, {48, 42, 130, 136, 2, 360, 980, 360, 200, 180}}, {2224, {48, 42, 130, 136, 2, 360, 1140, 360, 200, 180}},
            {2208, {44, 40, 130, 136, 2, 300, 860, 300, 212, 160}}, {1792, {38, 32, 90, 120, 1, 270, 516, 270, 60, 150}},
            {1334, {28, 26, 80, 68, 1, 170, 516, 170, 106, 88}},
        };
        return rows.at(static_cast<int>(w));
    };
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const std::string stem = s.w >= 1792 ? "SceanTwoButtons-hd" : "SceanTwoButtons1334";
        const Size small = package.frame(stem, "buttonBgSmall.png");
        const Size big = package.frame(stem, "buttonBgBig.png");
        const Size back = package.frame(stem, "itemBack.png");
        for (bool random : {false, true}) {
            for (bool chinese : {true, false}) {
                // A fresh copy for every combination, so the changes made for the other languages
                // do not pile up.
                Row r = rowOf(s.w, random);
                // The other languages get smaller type, taller boxes and lower rows. On 1334 the
                // question font goes from 28 to 25, the box from 68 to 81, the options from 516 to
                // 464.4 and the buttons from 106 to 84.8. The text font comes from the reduced
                // question font, here 23, so that line has to come second.
                if (!chinese) {
                    r.questionFont = std::floor(0.9 * r.questionFont);
                    r.textFont = r.questionFont - 2;
                    r.boxHeight = std::floor(1.2 * r.boxHeight);
                    r.optionsY *= 0.9;
                    r.buttonsY *= 0.8;
                }
                // The practice screen draws its buttons at 0.9 on 1792.
                const double drawn = s.w == 1792 && !random ? 0.9 : 1.0;
                // Two buttons side by side with a gap of 20 design units, both measured from their
                // left edges.
                EXPECT_LE(r.buttonsX + small.w + 20 * r.scale + big.w * drawn, s.w);
                // The score line above the buttons stays below the fourth option's text.
                const double scoreTop = r.buttonsY + small.h + 15 * r.scale + 1.2 * r.textFont;
                // The fourth option is three gaps below the first, and its text is taken at the
                // top of its box. On 1334 in Chinese this is 516 - 240 + 34 - 15.6 = 294.4, and
                // the score line reaches 106 + 15 + 31.2 = 152.2 plus the button's height, so the
                // button may be 142.2 tall.
                const double fourthText = r.optionsY - 3 * r.gap + r.boxHeight / 2 - 0.6 * r.textFont;
                EXPECT_LE(scoreTop, fourthText) << (chinese ? "Chinese" : "other") << (random ? " random" : "");
                EXPECT_LE(r.backX + back.w / 2, r.questionX);
            }
        }
        // The wrong-answer book's three small buttons and the interview's
        // large and two small ones, in one row.
        const double scale = rowOf(s.w, false).scale;
        // Three buttons have two gaps of 20 between them, hence 40 times the scale.
        EXPECT_LE(rowOf(s.w, false).buttonsX + 3 * small.w + 40 * scale, s.w);
        EXPECT_LE(rowOf(s.w, false).buttonsX + big.w + 2 * small.w + 40 * scale, s.w);
    }
}

TEST_F(ArtLayout, ResultRingHoldsAboveTheButtons)
{
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const std::string stem = s.w >= 1792 ? "SceanShuaTiResult-hd" : "SceanShuaTiResult1334";
        const Size ring = package.frame(stem, "circleGray.png");
        const Size blue = package.frame(stem, "circleBlue.png");
        const Size button = package.frame(stem, "buttonBgSmall.png");
        EXPECT_EQ(ring.w, blue.w);
        const double m = std::floor(s.w / 2);
        // The lower edge of the buttons as a share of the screen's height: 0.2 * 750 = 150 on
        // 1334, and 0.08 * 828 = 66.24 on 1792.
        const double y = s.w == 2048 ? 0.22 * s.h : s.w == 1792 ? 0.08 * s.h : 0.2 * s.h;
        // The distance from the middle of the screen to each button. The fixed 26.88 equals 0.015
        // * 1792, so both branches follow the same proportion.
        const double gap = s.w == 1792 ? 26.88 : 0.015 * s.w;
        // The ring is centred at 0.6 of the height. On 1334 that is 450, with the buttons' lower
        // edge at 150, so half the ring and one button share 300 pixels.
        EXPECT_GE(0.6 * s.h - ring.h / 2, y + button.h);
        EXPECT_LE(0.6 * s.h + ring.h / 2, s.h);
        EXPECT_GE(m - gap - button.w, 0);
        EXPECT_LE(m + gap + button.w, s.w);
        // The grade sits inside the ring: its box, 1.2 buttons wide.
        EXPECT_LE(1.2 * button.w, ring.w * 0.83);
    }
}

// ---- honours and other apps --------------------------------------------------------------

TEST_F(ArtLayout, HonoursTreeStaysRightOfTheScoresAndOnScreen)
{
    struct Row {
        double k, font, scoreX, defeatX;  // the other languages' number positions (the larger)
    };
    const std::map<int, Row> rows = {{2388, {2, 38, 480, 480}}, {2266, {2, 38, 500, 500}}, {2224, {2, 38, 490, 490}},
                                     {2688, {2, 40, 560, 560}}, {2532, {2, 36, 540, 540}}, {2436, {2, 36, 560, 560}},
                                     {1792, {2, 30, 420, 420}}, {2208, {2, 40, 500, 500}}, {1334, {1, 24, 300, 300}},
                                     {2048, {2, 34, 460, 460}}};
    struct Tree {
        // The scale applies to the whole tree and x is where the left edge of its canvas stands.
        // The checks add no vertical offset, so the canvas rests on the bottom of the screen.
        double scale, x;
    };
    const std::map<int, Tree> trees = {{1334, {1, 320}},  {1792, {0.62, 420}}, {2208, {0.9, 320}}, {2436, {0.9, 360}},
                                       {2532, {0.9, 360}}, {2688, {0.9, 450}}, {2224, {1.15, 0}},  {2266, {1.15, 0}},
                                       {2388, {1.15, 0}},  {2048, {1, 0}}};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const Row r = rows.at(static_cast<int>(s.w));
        const Tree t = trees.at(static_cast<int>(s.w));
        const std::string stem = s.w >= 1792 ? "SceanHornors-hd" : "SceanHornors";
        // Every layer and apple of the tree.
        double left = 1e9;
        double right = 0;
        double top = 0;
        double crownLeft = 1e9;
        // Numbers 1 to 6 are the tree's layers and 7 to 16 the apples, so 7 becomes apple1.png and
        // 16 becomes apple10.png.
        for (int i = 1; i <= 16; ++i) {
            const std::string name = i <= 6 ? "tree" + std::to_string(i) + ".png" : "apple" + std::to_string(i - 6) + ".png";
            double x = 0;
            double y = 0;
            double w = 0;
            double h = 0;
            package.opaque(stem, name, &x, &y, &w, &h);
            // The layers share one canvas, so each opaque part is scaled from the canvas's left
            // edge and then shifted: x = 100 on 1792 lands at 420 + 62 = 482.
            left = std::min(left, t.x + t.scale * x);
            right = std::max(right, t.x + t.scale * (x + w));
            top = std::max(top, t.scale * (y + h));
            // The crown's left edge is kept apart from the overall left edge, because the numbers
            // need to clear the crown and not the lowest or widest layer.
            if (name == "tree2.png")
                crownLeft = t.x + t.scale * x;
        }
        EXPECT_GE(left, 0);
        EXPECT_LE(right, s.w);
        EXPECT_LE(top, s.h);
        // A score of five digits beside the tree's crown.
        const double numbers = std::max(r.scoreX, r.defeatX) + 5 * 0.6 * std::floor(r.font * 2.4);
        // A digit is taken as 0.6 of the number font, which is 2.4 times the base font. On 1334
        // that is floor(57.6) = 57, so five digits from 300 end at 300 + 171 = 471.
        EXPECT_LE(numbers, crownLeft);
    }
}

TEST_F(ArtLayout, StoreBadgeStandsRightOfTheDescription)
{
    struct Row {
        // badgeX is the badge's left edge within the table, and the table is as wide as the screen
        // less tableMargin.
        double s, badgeX, tableMargin, row, descriptionWidth;
    };
    auto rowOf = [](double w) -> Row {
        static const std::map<int, Row> rows = {
            {2388, {2.33203125, 620, 250, 140, 550}}, {2266, {2.212890625, 620, 250, 140, 550}},
            {2224, {2.171875, 620, 250, 140, 550}},   {2048, {2, 620, 250, 140, 550}},
            {2688, {1, 1780, 500, 220, 1660}},        {2532, {1, 1540, 490, 220, 1460}},
            {2436, {1, 1540, 490, 220, 1460}},        {1792, {1, 1160, 370, 180, 1140}},
            {2208, {1, 1420, 470, 220, 1340}},        {1334, {1, 880, 290, 140, 840}},
        };
        // A copy is scaled, so the static table keeps its unscaled values. Phones have s = 1 and
        // pass through unchanged, which is why no test for them is needed.
        Row r = rows.at(static_cast<int>(w));
        r.badgeX *= r.s;
        r.tableMargin *= r.s;
        r.row *= r.s;
        r.descriptionWidth *= r.s;
        return r;
    };
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.w);
        const Row r = rowOf(s.w);
        const std::string stem = s.w > 1792 ? "SceanProducts-hd" : s.w == 1792 ? "SceanProduct1792" : "SceanProducts";
        const Size badge = package.frame(stem, "appStore.png");
        EXPECT_GE(r.badgeX, r.descriptionWidth);
        // On 1334 the table is 1334 - 290 = 1044 wide and the badge starts at 880, so it may be up
        // to 164 wide.
        EXPECT_LE(r.badgeX + badge.w, s.w - r.tableMargin);
        EXPECT_LE(badge.h, r.row);
    }
}

}  // namespace art_layout_test
