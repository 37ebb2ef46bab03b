/*
 * Tests the Configuration singleton against a live OpenGL ES context. The fixture replaces the
 * instance around every test, so each starts with the build values alone; GPU values appear once
 * gatherGPUInfo() has run. The tests then compare keys and accessors with what the driver itself
 * answers through glString() and glGetIntegerv(), so they hold on different drivers. Others cover
 * defaults for missing keys, substring matching of extension names, the text of getInfo() and the
 * reset after destroyInstance().
 */
#include "foundation/Configuration.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/Value.h"
#include "support/GLTestContext.h"

namespace configuration_test {

using gx::Configuration;
using gx::Value;

// Needs a current GL context. A null answer from glGetString becomes an empty string, because
// building a std::string from null is undefined.
std::string glString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The driver returns its extensions as one space-separated string; reading by whitespace yields
// whole names without empty entries.
std::vector<std::string> driverExtensions()
{
    std::istringstream in(glString(GL_EXTENSIONS));
    std::vector<std::string> names;
    for (std::string name; in >> name;)
        names.push_back(name);
    return names;
}

// Each test starts from a fresh configuration and leaves none behind.
class ConfigurationTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        gxtest::GLTest::SetUp();
        // Drops an instance that earlier code in this process may have created, since
        // getInstance() would otherwise hand back its old values.
        Configuration::destroyInstance();
        config = Configuration::getInstance();
    }
    void TearDown() override
    {
        Configuration::destroyInstance();
        gxtest::GLTest::TearDown();
    }

    // Borrowed from the singleton: it dangles once destroyInstance() has run, so tests must not
    // delete it or use it after that.
    Configuration* config = nullptr;
};

TEST_F(ConfigurationTest, StartsWithTheBuildFactsAndNoGPUData)
{
    ASSERT_NE(config, nullptr);
    EXPECT_STREQ(gx::gxVersion(), "gx-3.16");
    EXPECT_EQ(config->getValue("gx.version").asString(), "gx-3.16");
    // The default is true, the opposite of the expected value, so a missing key would fail the
    // false check on the next line instead of passing unnoticed.
    EXPECT_EQ(config->getValue("gx.compiled_with_profiler", Value(true)).getType(), Value::Type::BOOLEAN);
    EXPECT_FALSE(config->getValue("gx.compiled_with_profiler", Value(true)).asBool());
    EXPECT_TRUE(config->getValue("gx.compiled_with_gl_state_cache").asBool());
    EXPECT_EQ(config->getValue("gx.build_type").asString(), "RELEASE");

    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_FALSE(config->supportsVertexArrayObject());
    EXPECT_FALSE(config->supportsMapBuffer());
    EXPECT_FALSE(config->checkForGLExtension("GL_OES"));
    EXPECT_TRUE(config->getValue("gl.vendor").isNull());
    // Unlike the GPU values, the light limits are already usable before gathering, at 1 of each
    // kind.
    EXPECT_EQ(config->getMaxDirectionalLightsInShader(), 1);
    EXPECT_EQ(config->getMaxPointLightsInShader(), 1);
    EXPECT_EQ(config->getMaxSpotLightsInShader(), 1);
}

TEST_F(ConfigurationTest, AMissingKeyYieldsTheDefaultWithoutStoringIt)
{
    EXPECT_EQ(config->getValue("gx.fps", Value(60)).asDouble(), 60.0);
    EXPECT_EQ(config->getValue("gx.gl.projection", Value("3d")).asString(), "3d");
    // Asks again for a key that was just given a default of 60: a null answer shows that the
    // lookup did not insert it.
    EXPECT_TRUE(config->getValue("gx.fps").isNull());
    EXPECT_EQ(config->getInfo().find("gx.fps"), std::string::npos);
}

TEST_F(ConfigurationTest, GatheringReadsTheDriver)
{
    config->gatherGPUInfo();

    EXPECT_EQ(config->getValue("gl.vendor").asString(), glString(GL_VENDOR));
    EXPECT_EQ(config->getValue("gl.renderer").asString(), glString(GL_RENDERER));
    EXPECT_EQ(config->getValue("gl.version").asString(), glString(GL_VERSION));
    EXPECT_FALSE(config->getValue("gl.version").asString().empty());

    GLint maxSize = 0, units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_GT(maxSize, 0);
    EXPECT_EQ(config->getMaxTextureSize(), maxSize);
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), maxSize);
    EXPECT_EQ(config->getValue("gl.max_texture_units").asInt(), units);
    // The default of -1 makes a missing key fail, while a driver without multisampling may still
    // report 0.
    EXPECT_GE(config->getValue("gl.max_samples_allowed", Value(-1)).asInt(), 0);

    // NPOT is always there on OpenGL ES 2.
    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_TRUE(config->getValue("gl.supports_NPOT").asBool());

    // Each flag follows the driver's extension list.
    struct Flag {
        const char* key;
        const char* extension;
    };
    const Flag flags[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture"},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc"},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture"},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc"},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888"},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer"},
        {"gl.supports_vertex_array_object", "GL_OES_vertex_array_object"},
        {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer"},
        {"gl.supports_OES_depth24", "GL_OES_depth24"},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil"},
    };
    const std::string extensions = glString(GL_EXTENSIONS);
    for (const Flag& flag : flags) {
        // This matches substrings of the whole list, so a longer name counts as well:
        // GL_EXT_texture_compression_s3tc is also found inside
        // GL_EXT_texture_compression_s3tc_srgb.
        const bool listed = extensions.find(flag.extension) != std::string::npos;
        const Value& value = config->getValue(flag.key);
        // A missing key would come back as null, so the type check tells a stored false from a
        // flag that was never gathered.
        EXPECT_EQ(value.getType(), Value::Type::BOOLEAN) << flag.key;
        EXPECT_EQ(value.asBool(), listed) << flag.key;
    }
    EXPECT_EQ(config->supportsVertexArrayObject(), extensions.find("GL_OES_vertex_array_object") != std::string::npos);
    EXPECT_EQ(config->supportsPVRTC(), extensions.find("GL_IMG_texture_compression_pvrtc") != std::string::npos);
    // Buffer mapping is reported as the driver offers it.
    EXPECT_EQ(config->supportsMapBuffer(), extensions.find("GL_OES_mapbuffer") != std::string::npos);
    // Compressed ETC1 and S3TC data is always decoded in software.
    EXPECT_FALSE(config->supportsETC());
    // The key gl.supports_S3TC, checked in the loop above, follows the driver and can be true
    // while this accessor stays false; the two are not interchangeable.
    EXPECT_FALSE(config->supportsS3TC());

    // The fixture's tear-down checks that gathering left no GL error behind.
}

TEST_F(ConfigurationTest, ExtensionsAreFoundAsSubstrings)
{
    config->gatherGPUInfo();
    const std::vector<std::string> names = driverExtensions();
    // Stops the test here if the driver lists nothing, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(names.empty());
    const std::string& first = names.front();
    EXPECT_TRUE(config->checkForGLExtension(first));
    // The beginning of a listed name matches too.
    EXPECT_TRUE(config->checkForGLExtension(first.substr(0, first.size() - 1)));
    // Guards against a check that accepts everything, which the two matches above would not
    // reveal.
    EXPECT_FALSE(config->checkForGLExtension("GL_GX_no_such_extension"));
}

TEST_F(ConfigurationTest, InfoListsEveryKey)
{
    config->gatherGPUInfo();
    const std::string info = config->getInfo();
    for (const char* key : {"gx.version", "gx.build_type", "gl.vendor", "gl.max_texture_size", "gl.supports_NPOT"})
        EXPECT_NE(info.find(key), std::string::npos) << key;
    // Looks for a value too, so a listing of bare keys would not pass.
    EXPECT_NE(info.find("gx-3.16"), std::string::npos);
}

TEST_F(ConfigurationTest, ANewInstanceAfterDestroyStartsOver)
{
    config->gatherGPUInfo();
    // Without a nonzero size first, the zero expected from the new instance would prove nothing.
    ASSERT_GT(config->getMaxTextureSize(), 0);
    Configuration::destroyInstance();
    // From here on config dangles, so only fresh is used; the fixture's tear-down destroys this
    // second instance.
    Configuration* fresh = Configuration::getInstance();
    EXPECT_EQ(fresh->getMaxTextureSize(), 0);
    EXPECT_FALSE(fresh->supportsNPOT());
    EXPECT_EQ(fresh->getValue("gx.version").asString(), "gx-3.16");
}

}  // namespace configuration_test
