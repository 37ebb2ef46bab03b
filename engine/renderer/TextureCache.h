// Keeps each texture once, by key, and loads images on a loader thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "foundation/Ref.h"
#include "platform/image/Image.h"
#include "renderer/Texture2D.h"

namespace gx {

class Scheduler;

// Maps a key, normally an image's full path, to the texture made from it,
// so that each image file is decoded and uploaded once. The director owns
// one cache: made in its init, destroyed in its reset after waitForQuit.
//
// Besides the synchronous addImage, addImageAsync decodes on a loader thread
// and makes the texture on the main thread, where the callback runs. ETC1
// images get the companion alpha texture of the file named by the path
// followed by "@alpha"; images whose path ends in ".9.png" get their
// nine-patch cap insets.
//
// A load that fails logs one line naming the file: "TextureCache: ..." for a
// name that resolves to nothing or an image the GPU does not take, the file
// utilities' or the image's line for a file that cannot be read or decoded.
//
// Every public operation belongs to the main thread.
class TextureCache : public Ref {
public:
    using Callback = std::function<void(Texture2D*)>;

    // One asynchronous load: filled on the main thread, decoded on the
    // loader thread, turned into a texture on the main thread.
    struct AsyncRequest {
        AsyncRequest(const std::string& path, const Callback& cb, const std::string& key)
            : filename(path), callback(cb), callbackKey(key)
        {
        }
        std::string filename;
        Callback callback;
        std::string callbackKey;
        Image image;
        Image imageAlpha;
        Texture2D::PixelFormat pixelFormat = Texture2D::PixelFormat::AUTO;
        bool loadSuccess = false;
    };

    TextureCache();
    ~TextureCache() override;

    // "<TextureCache | Number of textures = %d>"
    virtual std::string getDescription() const;

    // The texture of the image file, made and cached under its full path on
    // first use. Null, with nothing cached, for a file that is not found,
    // does not decode or does not upload. Not autoreleased: keep it by
    // retaining it.
    Texture2D* addImage(const std::string& path);
    // The texture cached under `key`, else a new one made from the decoded
    // image and cached under `key` as given. Null when the upload fails.
    Texture2D* addImage(Image* image, const std::string& key);

    // Loads the image file on the loader thread and calls `callback` on the
    // main thread with its texture, or with null when the file is missing or
    // does not decode or upload. A texture already cached is given at once,
    // before this returns; so is null for a missing file. The texture is
    // cached as by addImage. The director's scheduler delivers the results.
    virtual void addImageAsync(const std::string& path, const Callback& callback);
    void addImageAsync(const std::string& path, const Callback& callback, const std::string& callbackKey);
    // Forgets the callbacks of the pending requests made with `callbackKey`
    // (or with every key); their textures are still made and cached.
    virtual void dropAsyncCallback(const std::string& callbackKey);
    virtual void dropAllAsyncCallbacks();

    // The texture cached under `key`, else under its full path; null when
    // neither is cached.
    Texture2D* getTextureForKey(const std::string& key) const;
    // The key the texture is cached under, or "".
    std::string getTextureFilePath(Texture2D* texture) const;

    void removeAllTextures();
    // Removes the textures held by the cache alone.
    void removeUnusedTextures();
    // Removes the texture (null is ignored).
    void removeTexture(Texture2D* texture);
    // Removes the texture cached under `key`, else under its full path.
    void removeTextureForKey(const std::string& key);

    // Stops the loader thread and waits for it to end; nothing when it is
    // not running. A later asynchronous request starts it again.
    void waitForQuit();

    // One line per texture (key, reference count, GL name, size, bits per
    // pixel, memory) and a total line; at most 4,095 characters.
    std::string getCachedTextureInfo() const;
    // How many textures the cache holds, and their pixels' bytes (as the
    // report counts them).
    size_t getCachedTextureCount() const { return _textures.size(); }
    uint64_t getCachedTextureBytes() const;

    // The number of asynchronous requests not yet delivered.
    int getAsyncRequestCount() const { return _asyncRefCount; }

protected:
    // The loader thread's body.
    void loaderThreadMain();
    // Scheduled every frame while requests are outstanding: turns decoded
    // images into textures and calls the callbacks.
    void deliverLoadedImages(float dt);
    // Stores the cap insets of a ".9.png" image as the texture's own.
    void readNinePatchInsets(Image* image, Texture2D* texture, const std::string& path);
    // The cache's own failure lines ("TextureCache: ...").
    static void logNotFound(const std::string& path);
    static void logUnusable(const std::string& name, Image* image);

    std::thread* _loadingThread = nullptr;
    // Every undelivered request in request order (main thread).
    std::deque<AsyncRequest*> _pendingRequests;
    // Requests the loader has still to decode (request mutex).
    std::deque<AsyncRequest*> _requestQueue;
    // Decoded requests to deliver (response mutex).
    std::deque<AsyncRequest*> _responseQueue;
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
    // The scheduler running deliverLoadedImages (retained while it does).
    Scheduler* _deliveryScheduler = nullptr;
    std::unordered_map<std::string, Texture2D*> _textures;
};

}  // namespace gx
