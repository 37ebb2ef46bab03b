// The texture cache: one texture per file, lookups and removal, the ETC1
// alpha companion, nine-patch insets, the report, and the loader thread
// with its callbacks on the main thread.
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TextureFixture.h"
#include "foundation/Configuration.h"
#include "foundation/ReleasePool.h"
#include "foundation/Scheduler.h"
#include "renderer/TextureCache.h"
#include "support/LogCapture.h"

namespace texture_cache_test {

using gx::Texture2D;
using gx::TextureCache;
using gxtest::Bytes;
using gxtest::Pixel;
using PF = gx::Texture2D::PixelFormat;

// An RGBA PNG of width x height in one colour.
Bytes solidPng(int width, int height, Pixel colour)
{
    // Repeats the four channels once per pixel, giving width x height x 4 bytes.
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    return gxtest::encodePng(width, height, PNG_COLOR_TYPE_RGBA, pixels);
}

// A 10 x 6 nine-patch picture: its top row is opaque at columns 3 to 6,
// its left column at rows 2 and 3; the inside is grey.
Bytes ninePatchPng()
{
    const int width = 10, height = 6;
    // Starts fully transparent, so the one-pixel border is empty except where the marks are set
    // below.
    Bytes pixels(size_t(width * height * 4), 0);
    auto set = [&](int x, int y, Pixel p) {
        uint8_t* at = &pixels[size_t((y * width + x) * 4)];
        at[0] = p.r;
        at[1] = p.g;
        at[2] = p.b;
        at[3] = p.a;
    };
    // Fills columns 1 to 8 and rows 1 to 4 only, leaving the border free for the marks.
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
            set(x, y, {128, 128, 128, 255});
    // Inclusive bounds: columns 3 to 6 are four pixels and rows 2 to 3 are two, from which the
    // tests expect the inset Rect(3, 2, 4, 2).
    for (int x = 3; x <= 6; ++x)
        set(x, 0, {0, 0, 0, 255});
    for (int y = 2; y <= 3; ++y)
        set(0, y, {0, 0, 0, 255});
    return gxtest::encodePng(width, height, PNG_COLOR_TYPE_RGBA, pixels);
}

// Gives every test its own TextureCache and a way to run the scheduler by hand. Loaded textures
// reach their callbacks during scheduler passes, so a test decides when a delivery can happen by
// calling pump() or update().
class TextureCacheTest : public gxtest::TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        if (HasFatalFailure())
            return;
        cache = new TextureCache();
        // SetUp() runs on the thread that later calls pump(), so this is the id the callbacks are
        // compared with.
        mainThread = std::this_thread::get_id();
    }

    void TearDown() override
    {
        // Null when SetUp() stopped early or when a test has released the cache itself.
        if (cache) {
            // Stops the loader thread before the reference is dropped and before the base class
            // takes down what it set up.
            cache->waitForQuit();
            cache->release();
        }
        TextureTest::TearDown();
    }

    // Runs scheduler passes, as frames would, until `done` or 60 s.
    bool pump(const std::function<bool()>& done)
    {
        // A steady clock does not jump when the system time is changed. The limit turns a delivery
        // that never comes into a failed test instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        gx::Scheduler* scheduler = director->getScheduler();
        // The condition is tested before each pass, so a condition that already holds returns true
        // without running the scheduler.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Gives the loader thread time to work and keeps this loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Callbacks run inside this call, on the calling thread, which is why the tests can
            // read a Delivery between passes without a lock.
            scheduler->update(1.0f / 60);
        }
        return true;
    }

    // A callback that records what it gets and on which thread.
    struct Delivery {
        // The first two lists grow together: textures[i] is what the callback tagged order[i]
        // received, null for a failed load. The pointers are not retained, so they are valid only
        // while the cache or someone else holds the texture.
        std::vector<std::string> order;
        std::vector<Texture2D*> textures;
        bool offMainThread = false;
    };
    TextureCache::Callback record(Delivery& delivery, const std::string& tag)
    {
        // The tag is copied but the Delivery is captured by reference, so it must outlive every
        // callback that can still run. The fixture is captured for mainThread.
        return [this, &delivery, tag](Texture2D* texture) {
            delivery.order.push_back(tag);
            delivery.textures.push_back(texture);
            if (std::this_thread::get_id() != mainThread)
                delivery.offMainThread = true;
        };
    }

    TextureCache* cache = nullptr;
    std::thread::id mainThread;
};

// ---- synchronous loading -------------------------------------------------------------

TEST_F(TextureCacheTest, OneFileIsOneTextureWhateverNameReachesIt)
{
    put("sub/a.png", solidPng(2, 2, {255, 0, 0, 255}));
    // With both folders searched, "sub/a.png" and "a.png" lead to the same file. The cache must
    // notice this from the full path and not from the name it was given.
    fileUtils->setSearchPaths({package, package + "sub/"});
    Texture2D* first = cache->addImage("sub/a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->addImage("a.png"), first);
    // The second addImage() returned the same texture without adding a reference: the cache's own
    // is the only one.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("a.png"), first);
    EXPECT_EQ(cache->getTextureForKey(package + "sub/a.png"), first);
    EXPECT_EQ(cache->getTextureFilePath(first), package + "sub/a.png");
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    // Index 3 is the last texel of the 2 x 2 picture, so the whole of it has to have been
    // uploaded.
    EXPECT_EQ(gxtest::readTexels(first)[3], (Pixel{255, 0, 0, 255}));
}

TEST_F(TextureCacheTest, FilesThatDoNotBecomeTexturesCacheNothing)
{
    const Bytes png = solidPng(4, 4, {1, 2, 3, 255});
    // The first half keeps a valid PNG start, so the file is recognised as PNG and fails later, in
    // decoding. The text file fails earlier, at recognition, and gets a different message.
    put("truncated.png", Bytes(png.begin(), png.begin() + long(png.size() / 2)));
    put("text.png", Bytes{'h', 'e', 'l', 'l', 'o'});
    put("good.png", png);
    // Each failure says so once, naming the file and the reason.
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"missing.png", "TextureCache: cannot load missing.png: not found"},
        {"truncated.png",
         "Image: cannot decode " + package + "truncated.png: damaged, truncated, oversized or unsupported PNG data"},
        {"text.png", "Image: cannot decode " + package + "text.png: not an image of a kind it reads (nor a valid TGA)"},
        {"", "TextureCache: cannot load an image without a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each name, compared as a whole list: a second line about the same
        // failure would fail the test too.
        gxtest::LogCapture log;
        EXPECT_EQ(cache->addImage(c.name), nullptr);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{c.line + "\n"}));
    }
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
    EXPECT_EQ(cache->getTextureForKey("truncated.png"), nullptr);

    // An image that decodes but cannot be uploaded: no GPU known yet.
    gx::Configuration::destroyInstance();
    {
        gxtest::LogCapture log;
        EXPECT_EQ(cache->addImage("good.png"), nullptr);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"TextureCache: cannot make a texture of " + package +
                                                         "good.png: the GPU's limits are not known yet\n"}));
    }
    // Makes the limits known again. The same file must then load, which shows that the failed
    // attempt left nothing behind under its key.
    gx::Configuration::getInstance()->gatherGPUInfo();
    EXPECT_EQ(cache->getTextureForKey("good.png"), nullptr);
    EXPECT_NE(cache->addImage("good.png"), nullptr);
}

TEST_F(TextureCacheTest, RemovalKeepsWhatOthersStillHold)
{
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        put(name, solidPng(1, 1, {9, 9, 9, 255}));
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("b.png");
    Texture2D* c = cache->addImage("c.png");
    ASSERT_TRUE(a && b && c);
    // Brings the count to 2. For b and c the cache's reference is the only one, and that is what
    // makes them unused.
    a->retain();  // as a sprite would

    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("a.png"), a);
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("c.png"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2u);

    // A null texture is accepted and removes nothing.
    cache->removeTexture(nullptr);
    EXPECT_EQ(cache->getTextureForKey("a.png"), a);
    // Drops only the cache's reference, 2 to 1. The texture lives on until the release below.
    cache->removeTexture(a);
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();

    ASSERT_NE(cache->addImage("d.png"), nullptr);
    cache->removeTextureForKey("d.png");  // the relative name finds the full path
    EXPECT_EQ(cache->getTextureForKey("d.png"), nullptr);
    // A key that is not cached is simply ignored.
    cache->removeTextureForKey("nothing.png");

    // The earlier entries were removed, so both files load anew, and removeAllTextures() has
    // something to remove.
    ASSERT_NE(cache->addImage("a.png"), nullptr);
    ASSERT_NE(cache->addImage("b.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, DecodedImagesAreCachedUnderTheirKeyAsGiven)
{
    gx::Image* image = gxtest::rgbaImage(1, 1, {{1, 2, 3, 4}});
    // The key is stored exactly as passed; no file of that name has to exist.
    Texture2D* texture = cache->addImage(image, "/gx_fps_images");
    ASSERT_NE(texture, nullptr);
    // A key already in use returns its texture instead of making a second one.
    EXPECT_EQ(cache->addImage(image, "/gx_fps_images"), texture);
    EXPECT_EQ(cache->getTextureFilePath(texture), "/gx_fps_images");

    // An image that was never given any pixels: there is nothing to upload, so the result is null
    // and the key stays free.
    auto* empty = new gx::Image();
    EXPECT_EQ(cache->addImage(empty, "empty"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("empty"), nullptr);
    empty->release();
    image->release();
}

TEST_F(TextureCacheTest, Etc1ImagesGetTheirAlphaCompanion)
{
    put("e.pkm", gxtest::encodePkm(4, 4, gxtest::kEtcBlock));
    // The companion is found by name: the picture's file name with "@alpha" appended. plain.pkm
    // has none and so must end up without an alpha texture.
    put("e.pkm@alpha", gxtest::encodePkm(4, 4, gxtest::kEtcBlock));
    put("plain.pkm", gxtest::encodePkm(4, 4, gxtest::kEtcBlock));

    Texture2D* withAlpha = cache->addImage("e.pkm");
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_NE(withAlpha->getAlphaName(), 0u);
    EXPECT_TRUE(withAlpha->hasPremultipliedAlpha());
    EXPECT_EQ(withAlpha->getPixelFormat(), PF::RGB888);
    // Checks the first row only, one texel for each of the four columns.
    const std::vector<Pixel> texels = gxtest::readTexels(withAlpha);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(texels[size_t(x)], gxtest::kEtcColumnColours[x]) << x;
    // The companion is not cached on its own.
    EXPECT_EQ(cache->getTextureForKey("e.pkm@alpha"), nullptr);

    Texture2D* plain = cache->addImage("plain.pkm");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getAlphaName(), 0u);
    EXPECT_FALSE(plain->hasPremultipliedAlpha());
}

TEST_F(TextureCacheTest, NinePatchFilesGetTheirInsets)
{
    put("button.9.png", ninePatchPng());
    put("button.png", ninePatchPng());
    Texture2D* patch = cache->addImage("button.9.png");
    ASSERT_NE(patch, nullptr);
    ASSERT_TRUE(patch->hasNinePatchInfo());
    // The rectangle is origin and size: x = 3 and width 4 from the top marks, y = 2 and height 2
    // from the left ones.
    EXPECT_TRUE(patch->getSpriteFrameCapInset(nullptr).equals(gx::Rect(3, 2, 4, 2)))
        << patch->getSpriteFrameCapInset(nullptr).origin.x;
    // The same bytes under a name without ".9" get no insets: the file name decides, not the
    // content.
    Texture2D* plain = cache->addImage("button.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->hasNinePatchInfo());
}

TEST_F(TextureCacheTest, TheReportListsEveryTextureWithinItsBuffer)
{
    std::vector<Pixel> wide(64 * 32, Pixel{1, 1, 1, 255});
    gx::Image* big = gxtest::rgbaImage(64, 32, wide);
    std::vector<Pixel> small(16 * 16, Pixel{1, 1, 1, 255});
    gx::Image* little = gxtest::rgbaImage(16, 16, small);
    Texture2D* first = cache->addImage(big, "big");
    // Set between the two uploads, so only the second texture is stored with 16 bits per pixel.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    Texture2D* second = cache->addImage(little, "little");
    ASSERT_TRUE(first && second);

    const std::string report = cache->getCachedTextureInfo();
    // 64 x 32 x 4 bytes = 8192, exactly 8 KB. The small one takes 16 x 16 x 2 = 512 bytes, which
    // rounds down to 0 KB.
    EXPECT_NE(report.find("\"big\" rc=1 id=" + std::to_string(first->getName()) + " 64 x 32 @ 32 bpp => 8 KB\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"little\" rc=1 id=" + std::to_string(second->getName()) + " 16 x 16 @ 16 bpp => 0 KB\n"),
              std::string::npos)
        << report;
    // Together 8704 bytes, again 8 KB when rounded down, and 8 / 1024 = 0.0078, printed as 0.01
    // MB.
    const std::string total = "TextureCache dumpDebugInfo: 2 textures, for 8 KB (0.01 MB)\n";
    // Needed before the substr() below: with a shorter report the subtraction would wrap around
    // and substr() would throw.
    ASSERT_GE(report.size(), total.size());
    EXPECT_EQ(report.substr(report.size() - total.size()), total);

    // Many long keys: the report stops at its buffer.
    const std::string longKey(200, 'k');
    // One image under forty keys makes forty entries. Their keys alone take more than 8000
    // characters, about twice what the report can hold.
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(cache->addImage(little, longKey + std::to_string(i)), nullptr);
    const std::string full = cache->getCachedTextureInfo();
    EXPECT_EQ(full.size(), 4095u);
    EXPECT_EQ(full.compare(0, 1, "\""), 0);
    big->release();
    little->release();
}

// ---- the loader thread -----------------------------------------------------------------------

TEST_F(TextureCacheTest, AsyncLoadsDecodeOffTheMainThreadAndCallBackOnIt)
{
    put("a.png", solidPng(2, 2, {0, 0, 255, 255}));
    Delivery delivery;
    cache->addImageAsync("a.png", record(delivery, "a"));
    // Certain to be 1 however fast the loader is, because a request counts until it is delivered,
    // and no scheduler pass has run yet.
    EXPECT_EQ(cache->getAsyncRequestCount(), 1);
    ASSERT_TRUE(pump([&] { return !delivery.order.empty(); }));
    EXPECT_FALSE(delivery.offMainThread);
    ASSERT_EQ(delivery.textures.size(), 1u);
    Texture2D* texture = delivery.textures[0];
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->getTextureForKey("a.png"), texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u) << "the cache's, and the frame's until it ends";
    // Clearing the pool stands in for the end of the frame and drops the second reference.
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getAsyncRequestCount(), 0);
    EXPECT_EQ(gxtest::readTexels(texture)[0], (Pixel{0, 0, 255, 255}));

    // Once delivered, later frames deliver nothing again.
    director->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(delivery.order.size(), 1u);
}

TEST_F(TextureCacheTest, AsyncTextureOutlivesACallbackThatRemovesUnusedTextures)
{
    put("a.png", solidPng(2, 3, {0, 255, 0, 255}));
    Texture2D* delivered = nullptr;
    // Zero means that the callback has not run. It sets the real width, or -1 for a null texture,
    // so the wait below ends on a failed load as well.
    int width = 0;
    cache->addImageAsync("a.png", [&](Texture2D* texture) {
        // At this moment nobody but the cache has asked to keep the texture. The reference held
        // until the end of the frame makes its count 2, so it does not pass for unused.
        cache->removeUnusedTextures();
        delivered = texture;
        width = texture ? texture->getPixelsWide() : -1;
    });
    ASSERT_TRUE(pump([&] { return width != 0; }));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(cache->getTextureForKey("a.png"), delivered) << "in use during the callback, so kept";
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(delivered->getReferenceCount(), 1u);
    // With the pool cleared, the cache holds the only reference, and the same call now does remove
    // the texture.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
}

TEST_F(TextureCacheTest, CachedAndMissingFilesCallBackBeforeTheRequestReturns)
{
    put("a.png", solidPng(1, 1, {1, 1, 1, 255}));
    Texture2D* cached = cache->addImage("a.png");
    Delivery delivery;
    gxtest::LogCapture log;
    // No pump() follows these two requests: both callbacks have to run inside addImageAsync()
    // itself, as neither needs the loader thread.
    cache->addImageAsync("a.png", record(delivery, "cached"));
    cache->addImageAsync("missing.png", record(delivery, "missing"));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"TextureCache: cannot load missing.png: not found\n"}));
    EXPECT_EQ(delivery.order, (std::vector<std::string>{"cached", "missing"}));
    EXPECT_EQ(delivery.textures, (std::vector<Texture2D*>{cached, nullptr}));
    EXPECT_EQ(cache->getAsyncRequestCount(), 0);
}

TEST_F(TextureCacheTest, AsyncFailuresCallBackWithNullAndCacheNothing)
{
    const Bytes png = solidPng(1, 1, {1, 1, 1, 255});
    // Twenty bytes are the 8-byte PNG signature and the start of the header chunk, up to its
    // width. The file exists and looks like a PNG, so the request goes to the loader and fails
    // there.
    put("broken.png", Bytes(png.begin(), png.begin() + 20));
    put("good.png", png);
    Delivery delivery;
    gxtest::LogCapture log;
    cache->addImageAsync("broken.png", record(delivery, "broken"));
    ASSERT_TRUE(pump([&] { return delivery.order.size() == 1; }));
    // Logged once, by the decode on the loader thread.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Image: cannot decode " + package +
                                                     "broken.png: damaged, truncated, oversized or unsupported "
                                                     "PNG data\n"}));
    EXPECT_EQ(delivery.textures[0], nullptr);
    EXPECT_FALSE(delivery.offMainThread);
    EXPECT_EQ(cache->getTextureForKey("broken.png"), nullptr);

    // Decoded, but the upload is refused (no GPU known yet).
    gx::Configuration::destroyInstance();
    // Creates the configuration anew without gathering the GPU's limits.
    gx::Configuration::getInstance();
    cache->addImageAsync("good.png", record(delivery, "not uploaded"));
    ASSERT_TRUE(pump([&] { return delivery.order.size() == 2; }));
    // Only after the delivery, because the texture is made on the main thread during pump().
    // Restored earlier, the upload would succeed.
    gx::Configuration::getInstance()->gatherGPUInfo();
    EXPECT_EQ(delivery.textures[1], nullptr);
    EXPECT_EQ(cache->getTextureForKey("good.png"), nullptr);
    EXPECT_EQ(cache->getAsyncRequestCount(), 0);

    // A later request of the same file loads it.
    cache->addImageAsync("good.png", record(delivery, "uploaded"));
    ASSERT_TRUE(pump([&] { return delivery.order.size() == 3; }));
    EXPECT_NE(delivery.textures[2], nullptr);
    EXPECT_EQ(cache->getTextureForKey("good.png"), delivery.textures[2]);
}

TEST_F(TextureCacheTest, CallbacksComeInRequestOrderAndShareTextures)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        put(name, solidPng(8, 8, {7, 7, 7, 255}));
    Delivery delivery;
    // The tag doubles as the file name, and a and b are asked for again before anything has been
    // delivered.
    for (const char* tag : {"a", "b", "a", "c", "b", "a"})
        cache->addImageAsync(std::string(tag) + ".png", record(delivery, tag));
    // Requests are counted, not files: six are outstanding for three pictures.
    EXPECT_EQ(cache->getAsyncRequestCount(), 6);
    ASSERT_TRUE(pump([&] { return delivery.order.size() == 6; }));
    EXPECT_EQ(delivery.order, (std::vector<std::string>{"a", "b", "a", "c", "b", "a"}));
    // Positions 0, 2 and 5 are the requests for a, 1 and 4 those for b. Equal pointers show that a
    // repeated request gets the existing texture.
    EXPECT_EQ(delivery.textures[0], delivery.textures[2]);
    EXPECT_EQ(delivery.textures[0], delivery.textures[5]);
    EXPECT_EQ(delivery.textures[1], delivery.textures[4]);
    EXPECT_NE(delivery.textures[0], delivery.textures[1]);
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    // Three requests for a leave no extra references once the frame's have gone.
    EXPECT_EQ(delivery.textures[0]->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 3>");
}

TEST_F(TextureCacheTest, DroppedCallbacksAreSkippedButTheTexturesStillCached)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        put(name, solidPng(2, 2, {3, 3, 3, 255}));
    Delivery delivery;
    // The last argument is a key for the callback. It is separate from the file name, and several
    // requests may share it.
    cache->addImageAsync("a.png", record(delivery, "a"), "first");
    cache->addImageAsync("b.png", record(delivery, "b"), "second");
    cache->addImageAsync("c.png", record(delivery, "c"), "first");
    // Drops the callbacks of a and c, both under "first", and leaves that of b.
    cache->dropAsyncCallback("first");
    // Waits for the request count, since a dropped callback leaves no trace in the Delivery to
    // wait for.
    ASSERT_TRUE(pump([&] { return cache->getAsyncRequestCount() == 0; }));
    EXPECT_EQ(delivery.order, (std::vector<std::string>{"b"}));
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_NE(cache->getTextureForKey("c.png"), nullptr);

    put("d.png", solidPng(2, 2, {3, 3, 3, 255}));
    cache->addImageAsync("d.png", record(delivery, "d"));
    cache->dropAllAsyncCallbacks();
    ASSERT_TRUE(pump([&] { return cache->getAsyncRequestCount() == 0; }));
    // Still only b's entry: d was loaded and cached without its callback being run.
    EXPECT_EQ(delivery.order.size(), 1u);
    EXPECT_NE(cache->getTextureForKey("d.png"), nullptr);
}

TEST_F(TextureCacheTest, AsyncRequestsKeepThePixelFormatOfTheirTime)
{
    put("a.png", solidPng(2, 2, {255, 128, 0, 255}));
    Delivery delivery;
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    cache->addImageAsync("a.png", record(delivery, "a"));
    // Changed back before any scheduler pass, so the texture is made while the default is AUTO. It
    // can only come out as RGBA4444 if the request stored the format when it was made.
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    ASSERT_TRUE(pump([&] { return !delivery.order.empty(); }));
    ASSERT_NE(delivery.textures[0], nullptr);
    EXPECT_EQ(delivery.textures[0]->getPixelFormat(), PF::RGBA4444);
}

TEST_F(TextureCacheTest, AsyncLoadsReadNinePatchInsetsAndAlphaCompanions)
{
    put("button.9.png", ninePatchPng());
    put("e.pkm", gxtest::encodePkm(4, 4, gxtest::kEtcBlock));
    put("e.pkm@alpha", gxtest::encodePkm(4, 4, gxtest::kEtcBlock));
    Delivery delivery;
    cache->addImageAsync("button.9.png", record(delivery, "patch"));
    cache->addImageAsync("e.pkm", record(delivery, "etc"));
    ASSERT_TRUE(pump([&] { return delivery.order.size() == 2; }));
    // Stops the test before a null texture is used below.
    ASSERT_TRUE(delivery.textures[0] && delivery.textures[1]);
    // The loader path must yield the same insets and alpha texture as addImage() does for these
    // files.
    ASSERT_TRUE(delivery.textures[0]->hasNinePatchInfo());
    EXPECT_TRUE(delivery.textures[0]->getSpriteFrameCapInset(nullptr).equals(gx::Rect(3, 2, 4, 2)));
    EXPECT_NE(delivery.textures[1]->getAlphaName(), 0u);
    EXPECT_TRUE(delivery.textures[1]->hasPremultipliedAlpha());
}

TEST_F(TextureCacheTest, TheLoaderStartsAgainAfterWaitForQuit)
{
    put("a.png", solidPng(1, 1, {5, 5, 5, 255}));
    put("b.png", solidPng(1, 1, {6, 6, 6, 255}));
    cache->waitForQuit();  // never started: nothing to wait for
    Delivery delivery;
    cache->addImageAsync("a.png", record(delivery, "a"));
    ASSERT_TRUE(pump([&] { return delivery.order.size() == 1; }));
    cache->waitForQuit();
    // A second call in a row finds the thread already stopped and must return.
    cache->waitForQuit();
    // The request itself has to start a new loader thread; nothing else restarts it.
    cache->addImageAsync("b.png", record(delivery, "b"));
    ASSERT_TRUE(pump([&] { return delivery.order.size() == 2; }));
    EXPECT_NE(delivery.textures[1], nullptr);
}

TEST_F(TextureCacheTest, ACacheDestroyedWithRequestsOutstandingCallsNothing)
{
    for (int i = 0; i < 8; ++i)
        put("f" + std::to_string(i) + ".png", solidPng(16, 16, {uint8_t(i), 0, 0, 255}));
    Delivery delivery;
    // No scheduler pass runs between these requests and the release, so none of them can have been
    // delivered, even if the loader has finished decoding.
    for (int i = 0; i < 8; ++i)
        cache->addImageAsync("f" + std::to_string(i) + ".png", record(delivery, "f"));
    cache->waitForQuit();
    cache->release();
    // Keeps TearDown() from using and releasing the cache a second time.
    cache = nullptr;
    // Its delivery is no longer scheduled.
    for (int i = 0; i < 3; ++i)
        director->getScheduler()->update(1.0f / 60);
    EXPECT_TRUE(delivery.order.empty());

    // Without waitForQuit first, the destructor stops the thread itself.
    auto* other = new TextureCache();
    for (int i = 0; i < 8; ++i)
        other->addImageAsync("f" + std::to_string(i) + ".png", record(delivery, "g"));
    // Drops the only reference while requests are outstanding. The thread has to end before the
    // cache's memory goes away, and the pass that follows must not reach the Delivery.
    other->release();
    director->getScheduler()->update(1.0f / 60);
    EXPECT_TRUE(delivery.order.empty());
}

}  // namespace texture_cache_test
