// Sprite-sheet and texture fixtures for the sprite tests: pictures made in
// memory, sheets written by the sheet packer into a per-test folder, PNG
// files, and a scene in which to draw.
#pragma once

#include <png.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/Types.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/SceneViewFixture.h"
#include "scene/SpriteFrameCache.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "tools/sheetpack/SheetPacker.h"

namespace gxtest {

// A picture of `inner` colour, w x h, with a transparent border of `border`
// pixels on every side.
inline sheetpack::Picture picture(const std::string& name, int w, int h, gx::Color4B inner, int border = 0)
{
    sheetpack::Picture p;
    p.name = name;
    p.width = w;
    p.height = h;
    p.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int y = border; y < h - border; ++y) {
        for (int x = border; x < w - border; ++x) {
            unsigned char* px = p.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            px[0] = inner.r;
            px[1] = inner.g;
            px[2] = inner.b;
            px[3] = inner.a;
        }
    }
    return p;
}

inline void setPixel(sheetpack::Picture& p, int x, int y, gx::Color4B c)
{
    unsigned char* px = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
    px[0] = c.r;
    px[1] = c.g;
    px[2] = c.b;
    px[3] = c.a;
}

inline bool writePng(const std::string& path, const sheetpack::Picture& p)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, p.rgba.data(), 0, nullptr) != 0;
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A property list of the given "frames" and "metadata" dictionary bodies.
inline std::string sheetPlist(const std::string& frames, const std::string& metadata)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n" +
           frames + "</dict>\n<key>metadata</key>\n<dict>\n" + metadata + "</dict>\n</dict>\n</plist>\n";
}

// A director drawing into the test surface, a running scene, a folder for
// the test's files, and a fresh sprite-frame cache.
class SpriteSceneTest : public SceneViewTest {
protected:
    void SetUp() override
    {
        SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir = tempDir(name);
        scene = gx::Scene::create();
        director->runWithScene(scene);
        frame();
    }

    void TearDown() override
    {
        drain();
        gx::SpriteFrameCache::destroyInstance();
        SceneViewTest::TearDown();
    }

    // Packs the pictures into `<dir>/<base>.pv.plist` and `.pvr.gxz`;
    // returns the full base path.
    std::string packSheet(const std::string& base, const std::vector<sheetpack::Picture>& pictures,
                          const sheetpack::Options& options = sheetpack::Options())
    {
        std::string error;
        const std::string path = dir + "/" + base;
        EXPECT_TRUE(sheetpack::writeSheet(pictures, options, path, &error)) << error;
        return path;
    }

    // A texture of w x h texels (rows top to bottom), nearest sampling.
    static gx::Texture2D* texture(int w, int h, const std::vector<gx::Color4B>& texels, bool premultiplied = false)
    {
        struct Texture : gx::Texture2D {
            void setPremultiplied(bool value) { _hasPremultipliedAlpha = value; }
        };
        auto* t = new Texture();
        t->initWithData(texels.data(), static_cast<int64_t>(texels.size() * 4), gx::Texture2D::PixelFormat::RGBA8888, w,
                        h, gx::Size(static_cast<float>(w), static_cast<float>(h)));
        t->setPremultiplied(premultiplied);
        t->setAliasTexParameters();
        t->autorelease();
        return t;
    }

    std::string dir;
    gx::Scene* scene = nullptr;
};

}  // namespace gxtest
