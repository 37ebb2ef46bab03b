// Shared set-up of the texture, texture cache and atlas tests: image files
// written at run time (PNG through libpng, PKM by hand), a package folder
// the file utilities search, and read-back of a texture's texels by drawing
// it with its own program.
#pragma once

#include <GLES2/gl2.h>
#include <png.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "foundation/Mat4.h"
#include "platform/FileUtils.h"
#include "platform/image/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "support/PngEncode.h"

namespace gxtest {

using Bytes = std::vector<uint8_t>;

// A PKM (ETC1) file of width x height (multiples of 4) repeating one block.
inline Bytes encodePkm(int width, int height, const Bytes& block)
{
    Bytes f = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    auto be16 = [&](int v) {
        f.push_back(uint8_t(v >> 8));
        f.push_back(uint8_t(v));
    };
    be16(width);
    be16(height);
    be16(width);
    be16(height);
    for (int i = 0; i < (width / 4) * (height / 4); ++i)
        f.insert(f.end(), block.begin(), block.end());
    return f;
}

// An ETC1 block whose four columns decode to these colours, top to bottom
// the same.
const Bytes kEtcBlock = {0x8F, 0x40, 0x2A, 0x1C, 0xF0, 0xF0, 0xFF, 0x00};
const Pixel kEtcColumnColours[4] = {{138, 70, 36, 255}, {134, 66, 32, 255}, {255, 183, 255, 255}, {72, 0, 0, 255}};

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An image of RGBA texels (top row first), made in memory.
inline gx::Image* rgbaImage(int width, int height, const std::vector<Pixel>& texels, bool premultiplied = false)
{
    auto* image = new gx::Image();
    const bool ok = image->initWithRawData(reinterpret_cast<const unsigned char*>(texels.data()),
                                           int64_t(texels.size()) * 4, width, height, 8, premultiplied);
    EXPECT_TRUE(ok);
    return image;
}

// The renderer fixture with a package folder of the test's own, searched by
// the file utilities, and the default alpha pixel format put back after
// each test.
class TextureTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        package = tempDir(std::string("textures/") + info->test_suite_name() + "." + info->name()) + "/";
        ::setenv("GX_RESOURCE_PATH", package.c_str(), 1);
        gx::FileUtils::destroyInstance();
        fileUtils = gx::FileUtils::getInstance();
        ASSERT_NE(fileUtils, nullptr);
        savedFormat = gx::Texture2D::getDefaultAlphaPixelFormat();
        gx::Texture2D::setDefaultAlphaPixelFormat(gx::Texture2D::PixelFormat::AUTO);
    }

    void TearDown() override
    {
        gx::Texture2D::setDefaultAlphaPixelFormat(savedFormat);
        gx::FileUtils::destroyInstance();
        ::unsetenv("GX_RESOURCE_PATH");
        RenderTest::TearDown();
    }

    // Writes a file into the package, making its folders.
    std::string put(const std::string& name, const Bytes& bytes)
    {
        const std::string path = package + name;
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            ::mkdir(path.substr(0, slash).c_str(), 0755);
        writeFile(path, bytes);
        return path;
    }

    std::string package;
    gx::FileUtils* fileUtils = nullptr;
    gx::Texture2D::PixelFormat savedFormat = gx::Texture2D::PixelFormat::AUTO;
};

// Draws the whole texture with its own program over a viewport of
// width x height at the bottom-left of the surface and reads that viewport
// back, rows bottom-up. The texture's first row of data is drawn lowest.
inline std::vector<Pixel> drawTexture(gx::Texture2D* texture, int width, int height)
{
    gx::GLProgram* program = texture->getGLProgram();
    EXPECT_NE(program, nullptr);
    if (!program)
        return {};
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    program->use();
    program->setUniformsForBuiltins(gx::Mat4::IDENTITY);
    gx::GL::blendFunc(GL_ONE, GL_ZERO);
    gx::GL::bindTexture2D(texture);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    gx::GL::enableVertexAttribs(gx::GL::VERTEX_ATTRIB_FLAG_POSITION | gx::GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<Pixel> pixels = GLTestContext::readRect(0, 0, width, height);
    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    return pixels;
}

// The texture's texels, one fragment per texel, in the order of its data.
inline std::vector<Pixel> readTexels(gx::Texture2D* texture)
{
    return drawTexture(texture, texture->getPixelsWide(), texture->getPixelsHigh());
}

// The value of an n-bit channel as the GPU widens it to 8 bits.
inline int widen(unsigned value, int bits)
{
    const unsigned max = (1u << bits) - 1;
    return int((value * 255 + max / 2) / max);
}

}  // namespace gxtest
