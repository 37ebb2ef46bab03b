/*
 * Loads images into GPU textures and hands the same texture out again for a key already held. The
 * synchronous path decodes and uploads in one call. The asynchronous path puts a request in the
 * pending list and the request queue, the loader thread decodes it and moves it to the response
 * queue, and a scheduled main-thread method uploads it and runs the callback. The two queues have
 * a mutex each, while the texture map and the pending list are used without a lock and so must
 * stay on the main thread. The cache owns one reference to each texture in the map.
 */
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

#include "foundation/Configuration.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/Scheduler.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/NinePatchImageParser.h"

namespace gx {

namespace {

// Appended to the path of an ETC1 image to name the image of its alpha.
const std::string s_etc1AlphaFileSuffix = "@alpha";

// The report of getCachedTextureInfo fits this buffer.
constexpr size_t kInfoBufferSize = 4096;

}  // namespace

TextureCache::TextureCache() = default;

TextureCache::~TextureCache()
{
    // The director stops the thread first; a cache destroyed otherwise must
    // not leave it running over a freed object.
    if (_loadingThread) {
        // Joining comes before anything else is freed, because the loader may still be decoding
        // into a request that is deleted below. After an earlier waitForQuit the thread is no
        // longer joinable and only the object is left to delete.
        if (_loadingThread->joinable())
            waitForQuit();
        delete _loadingThread;
        _loadingThread = nullptr;
    }
    if (_deliveryScheduler) {
        // The scheduler holds a callback into this object, so it must be taken off before the
        // members go away.
        _deliveryScheduler->unschedule(scheduleSelector(&TextureCache::deliverLoadedImages), this);
        _deliveryScheduler->release();
        _deliveryScheduler = nullptr;
    }
    // Requests never delivered: every one of them is in the pending list.
    for (AsyncRequest* request : _pendingRequests)
        delete request;
    // The two queues hold the same pointers as the pending list, so they are only cleared;
    // deleting through them as well would free a request twice.
    _pendingRequests.clear();
    _requestQueue.clear();
    _responseQueue.clear();

    // Gives up the cache's own reference. A texture that someone else has retained lives on
    // without the cache.
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
}

std::string TextureCache::getDescription() const
{
    return StringUtils::format("<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
}

// --- failures ------------------------------------------------------------------------
//
// Each failure is logged once, naming the file: the cache reports a name that
// resolves to nothing and an image the GPU does not take; the image reports
// a file that cannot be read or decoded.

void TextureCache::logNotFound(const std::string& path)
{
    if (path.empty())
        log("TextureCache: cannot load an image without a name");
    else
        log("TextureCache: cannot load %s: not found", path.c_str());
}

// Picks the reason by elimination. The unknown limit is tested first, because with a limit of 0 an
// image of ordinary size would be reported as too large. With a limit of 4096, an image of 5000 x
// 100 gets the size message, since one side over the limit is enough. A null image falls through
// to the last message.
void TextureCache::logUnusable(const std::string& name, Image* image)
{
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    if (maxSize <= 0)
        log("TextureCache: cannot make a texture of %s: the GPU's limits are not known yet", name.c_str());
    else if (image && (image->getWidth() > maxSize || image->getHeight() > maxSize))
        log("TextureCache: cannot make a texture of %s: %d x %d is larger than the GPU's %d x %d", name.c_str(),
            image->getWidth(), image->getHeight(), maxSize, maxSize);
    else
        log("TextureCache: cannot make a texture of %s: the GPU refuses its pixels", name.c_str());
}

// --- synchronous loading ---------------------------------------------------------

Texture2D* TextureCache::addImage(const std::string& path)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils)
        return nullptr;
    // The full path is the map key, so different relative names that resolve to one file share one
    // texture.
    const std::string fullPath = fileUtils->fullPathForFilename(path);
    if (fullPath.empty()) {
        logNotFound(path);
        return nullptr;
    }

    const auto cached = _textures.find(fullPath);
    if (cached != _textures.end())
        return cached->second;

    // From here on each exit must release the image, and a failure also releases the half-made
    // texture. The map is touched only after the upload succeeds, so a failed load can be tried
    // again.
    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    // The image reports a file that cannot be read or decoded.
    if (!image->initWithImageFile(fullPath)) {
        image->release();
        return nullptr;
    }

    auto* texture = new (std::nothrow) Texture2D();
    if (!texture || !texture->initWithImage(image)) {
        logUnusable(fullPath, image);
        if (texture)
            texture->release();
        image->release();
        return nullptr;
    }
    // The creation reference is the cache's.
    _textures.emplace(fullPath, texture);

    // The alpha companion is optional: when its file is absent, does not decode or does not
    // upload, the colour texture stays cached and is returned without it. For "ship.pkm" the name
    // tried is "ship.pkm@alpha".
    if (image->getFileType() == Image::FileType::ETC && !s_etc1AlphaFileSuffix.empty()) {
        const std::string alphaPath = path + s_etc1AlphaFileSuffix;
        if (fileUtils->isFileExist(alphaPath)) {
            Image* alphaImage = new (std::nothrow) Image();
            if (alphaImage && alphaImage->initWithImageFile(alphaPath)) {
                auto* alphaTexture = new (std::nothrow) Texture2D();
                if (alphaTexture && alphaTexture->initWithImage(alphaImage))
                    texture->attachAlphaTexture(alphaTexture);
                // Drops the creation reference whether or not the texture was attached.
                if (alphaTexture)
                    alphaTexture->release();
            }
            if (alphaImage)
                alphaImage->release();
        }
    }

    // Must run before the image is released, because the insets are parsed from the decoded image.
    readNinePatchInsets(image, texture, path);
    image->release();
    return texture;
}

// The key is used as it stands, without resolving it to a path. When the key is already taken the
// given image is ignored, even if its pixels differ, so the old entry has to be removed before a
// new image can replace it. The image's reference stays with the caller.
Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    const auto cached = _textures.find(key);
    if (cached != _textures.end())
        return cached->second;

    auto* texture = new (std::nothrow) Texture2D();
    if (!texture || !texture->initWithImage(image)) {
        logUnusable(key, image);
        if (texture)
            texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    return texture;
}

void TextureCache::readNinePatchInsets(Image* image, Texture2D* texture, const std::string& path)
{
    // The name alone decides whether the image is parsed; other images keep the texture without
    // insets.
    if (!NinePatchImageParser::isNinePatchImage(path))
        return;
    const Rect frame(0.0f, 0.0f, static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight()));
    NinePatchImageParser parser(image, frame, false);
    texture->addSpriteFrameCapInset(nullptr, parser.parseCapInset());
}

// --- lookup and removal ------------------------------------------------------------

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    // The key is tried as given first, which finds textures cached under a made-up key and avoids
    // resolving a path. Only a miss goes on to the full path.
    auto found = _textures.find(key);
    if (found == _textures.end()) {
        FileUtils* fileUtils = FileUtils::getInstance();
        if (!fileUtils)
            return nullptr;
        found = _textures.find(fileUtils->fullPathForFilename(key));
    }
    return found == _textures.end() ? nullptr : found->second;
}

// Compares pointers entry by entry, so the cost grows with the number of textures.
std::string TextureCache::getTextureFilePath(Texture2D* texture) const
{
    for (const auto& entry : _textures) {
        if (entry.second == texture)
            return entry.first;
    }
    return "";
}

void TextureCache::removeAllTextures()
{
    // The entries are moved to a local map first, so the cache is already empty and consistent
    // while the releases destroy textures.
    std::unordered_map<std::string, Texture2D*> textures;
    textures.swap(_textures);
    for (auto& entry : textures)
        entry.second->release();
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        Texture2D* texture = it->second;
        // A count of 1 is the cache's own reference. A texture just returned by addImage also has
        // a count of 1 until the caller retains it, so calling this in between frees it. One just
        // delivered by deliverLoadedImages has a second, autoreleased reference and survives.
        if (texture->getReferenceCount() == 1) {
            // Erasing yields the next valid iterator, which keeps the loop going; the pointer was
            // copied beforehand for the release.
            it = _textures.erase(it);
            texture->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture)
        return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            // The erase invalidates the iterator, so the method has to return without advancing
            // it.
            _textures.erase(it);
            texture->release();
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto found = _textures.find(key);
    if (found == _textures.end()) {
        FileUtils* fileUtils = FileUtils::getInstance();
        if (!fileUtils)
            return;
        found = _textures.find(fileUtils->fullPathForFilename(key));
    }
    if (found == _textures.end())
        return;
    // The pointer is copied out because the erase destroys the entry that holds it.
    Texture2D* texture = found->second;
    _textures.erase(found);
    texture->release();
}

// --- asynchronous loading ----------------------------------------------------------

void TextureCache::addImageAsync(const std::string& path, const Callback& callback)
{
    // The path as the caller wrote it, not the full path, becomes the key for dropAsyncCallback.
    addImageAsync(path, callback, path);
}

void TextureCache::addImageAsync(const std::string& path, const Callback& callback, const std::string& callbackKey)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils ? fileUtils->fullPathForFilename(path) : std::string();

    // The map is asked before the file system, so a cached texture is delivered even if its file
    // has since disappeared.
    if (!fullPath.empty()) {
        const auto cached = _textures.find(fullPath);
        if (cached != _textures.end()) {
            if (callback)
                callback(cached->second);
            return;
        }
    }
    // An empty path ends the test early. This also covers missing file utilities, since the path
    // is left empty then and the pointer is not used.
    if (fullPath.empty() || !fileUtils->isFileExist(fullPath)) {
        logNotFound(path);
        if (callback)
            callback(nullptr);
        return;
    }

    // The loader runs from the first request until waitForQuit; a request
    // after that starts it again.
    if (!_loadingThread || !_loadingThread->joinable()) {
        // The old thread has been joined at this point. Deleting a std::thread that is still
        // joinable would end the program.
        delete _loadingThread;
        _loadingThread = nullptr;
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            // Cleared before the new thread starts; with the flag still set from waitForQuit the
            // loader would leave its loop at once.
            _needQuit = false;
        }
        try {
            _loadingThread = new std::thread(&TextureCache::loaderThreadMain, this);
        } catch (const std::exception&) {
            log("TextureCache: cannot load %s: the loader thread does not start", fullPath.c_str());
            if (callback)
                callback(nullptr);
            return;
        }
    }

    auto* request = new (std::nothrow) AsyncRequest(fullPath, callback, callbackKey);
    if (!request) {
        if (callback)
            callback(nullptr);
        return;
    }
    // The default format is read when the request is made, so changing the default before delivery
    // does not affect this texture.
    request->pixelFormat = Texture2D::getDefaultAlphaPixelFormat();

    // The first outstanding request starts the per-frame delivery; later ones find it running.
    if (_asyncRefCount == 0) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        if (scheduler) {
            scheduler->schedule(scheduleSelector(&TextureCache::deliverLoadedImages), this, 0.0f, false);
            scheduler->retain();
            // A callback inside deliverLoadedImages can get here after the count fell to 0 while
            // the earlier scheduler is still held. The new reference is taken before the old one
            // is dropped, so the same scheduler is not lost in between.
            if (_deliveryScheduler)
                _deliveryScheduler->release();
            _deliveryScheduler = scheduler;
        }
    }
    // Rises with each entry in the pending list and falls with each delivery, so the two stay
    // equal.
    ++_asyncRefCount;

    // The pending list keeps the request reachable for dropping its callback and for the
    // destructor, whichever queue it is in or while the loader is decoding it.
    _pendingRequests.push_back(request);
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(request);
    }
    // Notified after the lock is released, so the woken loader can take the mutex straight away.
    _sleepCondition.notify_one();
}

void TextureCache::dropAsyncCallback(const std::string& callbackKey)
{
    // Goes through the whole list, since several requests may share a key. No lock is needed
    // although the loader may be working on a request, because the loader does not touch its
    // callback or key.
    for (AsyncRequest* request : _pendingRequests) {
        if (request->callbackKey == callbackKey)
            request->callback = nullptr;
    }
}

void TextureCache::dropAllAsyncCallbacks()
{
    for (AsyncRequest* request : _pendingRequests)
        request->callback = nullptr;
}

// Blocks until the image being decoded is finished, because the loader looks at the flag only
// between images. Requests still queued stay there and are taken up if a later request starts the
// thread again; decoded ones can still be delivered. Calling it twice is harmless, as a joined
// thread is not joinable.
void TextureCache::waitForQuit()
{
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread && _loadingThread->joinable())
        _loadingThread->join();
}

void TextureCache::loaderThreadMain()
{
    for (;;) {
        AsyncRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // The predicate is checked under the mutex before sleeping, so a
            // request or a quit made meanwhile is never slept through.
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            // Quitting wins over waiting work, so a long queue does not delay the join.
            if (_needQuit)
                break;
            request = _requestQueue.front();
            _requestQueue.pop_front();
        }

        // Decoding runs without a lock, so the main thread can go on queueing requests. Between
        // the two queues the image fields belong to the loader alone. A failed load is passed on
        // too, so that its callback still gets null.
        request->loadSuccess = request->image.initWithImageFileThreadSafe(request->filename);
        if (request->loadSuccess && request->image.getFileType() == Image::FileType::ETC &&
            !s_etc1AlphaFileSuffix.empty()) {
            const std::string alphaPath = request->filename + s_etc1AlphaFileSuffix;
            FileUtils* fileUtils = FileUtils::getInstance();
            if (fileUtils && fileUtils->isFileExist(alphaPath))
                request->imageAlpha.initWithImageFileThreadSafe(alphaPath);
        }

        std::lock_guard<std::mutex> lock(_responseMutex);
        // Pushing under the mutex also makes the decoded fields visible to the main thread, which
        // pops under the same mutex.
        _responseQueue.push_back(request);
    }
}

void TextureCache::deliverLoadedImages(float /*dt*/)
{
    for (;;) {
        AsyncRequest* request = nullptr;
        {
            // The lock covers only the pop. Uploads and callbacks run outside it, so the loader
            // can add results meanwhile, and those are delivered in this same call.
            std::lock_guard<std::mutex> lock(_responseMutex);
            if (_responseQueue.empty())
                break;
            request = _responseQueue.front();
            _responseQueue.pop_front();
        }
        // The loader serves requests in order, so this is the front of the
        // pending list.
        const auto pending = std::find(_pendingRequests.begin(), _pendingRequests.end(), request);
        if (pending != _pendingRequests.end())
            _pendingRequests.erase(pending);

        Texture2D* texture = nullptr;
        // Looks again, because the file may have been cached since the request was made. If a file
        // is requested twice before the first delivery, the second request finds the first one's
        // texture here and its own decoded image is discarded.
        const auto cached = _textures.find(request->filename);
        if (cached != _textures.end()) {
            texture = cached->second;
        } else if (request->loadSuccess) {
            texture = new (std::nothrow) Texture2D();
            if (texture && texture->initWithImage(&request->image, request->pixelFormat)) {
                readNinePatchInsets(&request->image, texture, request->filename);
                // The cache holds a reference of its own; the creation
                // reference lasts the frame, so the texture outlives a
                // callback that removes unused textures.
                _textures.emplace(request->filename, texture);
                // The count is now 2: one reference for the map, and one that the autorelease
                // gives back later.
                texture->retain();
                texture->autorelease();
                // The loader does not record whether the alpha file was decoded; the type of the
                // alpha image tells it here.
                if (request->imageAlpha.getFileType() == Image::FileType::ETC) {
                    auto* alphaTexture = new (std::nothrow) Texture2D();
                    if (alphaTexture && alphaTexture->initWithImage(&request->imageAlpha, request->pixelFormat))
                        texture->attachAlphaTexture(alphaTexture);
                    if (alphaTexture)
                        alphaTexture->release();
                }
            } else {
                // An image that does not upload leaves nothing cached.
                logUnusable(request->filename, &request->image);
                if (texture)
                    texture->release();
                texture = nullptr;
            }
        }

        // The callback may add or remove textures and requests.
        const Callback callback = request->callback;
        // The callback was copied out because the request owns it. Request and count are settled
        // before the call, so a callback that adds a request when the count is 0 schedules the
        // delivery anew.
        delete request;
        --_asyncRefCount;
        if (callback)
            callback(texture);
    }

    // Tested after the loop, since a callback may have added requests that still need the
    // delivery. The reference is released last because the scheduler is still needed for the
    // unscheduling.
    if (_asyncRefCount == 0 && _deliveryScheduler) {
        Scheduler* scheduler = _deliveryScheduler;
        _deliveryScheduler = nullptr;
        scheduler->unschedule(scheduleSelector(&TextureCache::deliverLoadedImages), this);
        scheduler->release();
    }
}

// --- report ---------------------------------------------------------------------------

uint64_t TextureCache::getCachedTextureBytes() const
{
    uint64_t total = 0;
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        // Multiplies before dividing, so formats under 8 bits per pixel are counted properly: 3 x
        // 3 pixels at 4 bits are 36 bits, which gives 4 bytes.
        total += static_cast<uint64_t>(texture->getPixelsWide()) * static_cast<uint64_t>(texture->getPixelsHigh()) *
                 texture->getBitsPerPixel() / 8;
    }
    return total;
}

std::string TextureCache::getCachedTextureInfo() const
{
    char buffer[kInfoBufferSize];
    buffer[0] = '\0';
    size_t used = 0;
    // Takes what snprintf wrote at buffer + used, stopping when full.
    auto advance = [&](int written) {
        // snprintf returns the length it wanted, not what fitted. With 4000 used and 200 wanted,
        // 95 characters fit and the position is held at 4095. Further calls then have room for the
        // terminator only and change nothing.
        if (written > 0)
            used = std::min(used + static_cast<size_t>(written), sizeof buffer - 1);
    };

    unsigned long count = 0;
    unsigned long totalBytes = 0;
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const unsigned int bpp = texture->getBitsPerPixel();
        // Computed in 32 bits, as the report always has been.
        const uint32_t bytes = static_cast<uint32_t>(texture->getPixelsWide()) *
                               static_cast<uint32_t>(texture->getPixelsHigh()) * bpp / 8;
        // The totals go on counting after the buffer is full. A 1024 x 1024 texture at 32 bits
        // adds 4,194,304 bytes and is listed as 4096 KB.
        totalBytes += bytes;
        ++count;
        advance(std::snprintf(buffer + used, sizeof buffer - used,
                              "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                              static_cast<unsigned long>(texture->getReferenceCount()),
                              static_cast<unsigned long>(texture->getName()),
                              static_cast<unsigned long>(texture->getPixelsWide()),
                              static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                              static_cast<unsigned long>(bytes / 1024)));
    }
    advance(std::snprintf(buffer + used, sizeof buffer - used,
                          "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n", static_cast<long>(count),
                          totalBytes / 1024,
                          static_cast<double>(static_cast<float>(totalBytes) / (1024.0f * 1024.0f))));
    return std::string(buffer, used);
}

}  // namespace gx
