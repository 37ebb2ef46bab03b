#include "host/VideoPlayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <sys/stat.h>

#include <cstring>
#include <mutex>

namespace host {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The host part of "scheme://host[:port]/...".
std::string hostOf(const std::string& address, size_t schemeLength)
{
    const size_t start = schemeLength;
    size_t end = address.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = address.size();
    std::string host = address.substr(start, end - start);
    const size_t at = host.rfind('@');
    if (at != std::string::npos)
        host = host.substr(at + 1);
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        return close == std::string::npos ? host : host.substr(0, close + 1);
    }
    const size_t colon = host.find(':');
    return colon == std::string::npos ? host : host.substr(0, colon);
}

bool initGStreamer(std::string* error)
{
    static bool ok = false;
    static std::string reason;
    static std::once_flag once;
    std::call_once(once, [] {
        GError* gerror = nullptr;
        ok = gst_init_check(nullptr, nullptr, &gerror);
        if (!ok) {
            reason = gerror ? gerror->message : "GStreamer does not start";
            g_clear_error(&gerror);
        }
    });
    if (!ok && error)
        *error = reason;
    return ok;
}

}  // namespace

bool isPlayableAddress(const std::string& address)
{
    if (address.empty())
        return false;
    if (startsWith(address, "https://"))
        return !hostOf(address, 8).empty();
    if (startsWith(address, "http://")) {
        const std::string host = hostOf(address, 7);
        return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
    }
    if (startsWith(address, "file://"))
        return true;
    // Any other scheme is refused; what has none is a path.
    return address.find("://") == std::string::npos;
}

struct VideoPlayer::Impl {
    GstElement* playbin = nullptr;
    GstElement* videoSink = nullptr;
    GstBus* bus = nullptr;

    std::mutex mutex;
    Frame latest;
    bool fresh = false;
    uint64_t serial = 0;

    ~Impl()
    {
        if (playbin) {
            gst_element_set_state(playbin, GST_STATE_NULL);
            gst_object_unref(playbin);
        }
        if (bus)
            gst_object_unref(bus);
    }

    // On a streaming thread: keeps the sample as the newest frame.
    void keep(GstSample* sample)
    {
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (!caps || !buffer)
            return;
        const GstStructure* structure = gst_caps_get_structure(caps, 0);
        int width = 0;
        int height = 0;
        if (!gst_structure_get_int(structure, "width", &width) ||
            !gst_structure_get_int(structure, "height", &height) || width <= 0 || height <= 0)
            return;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        // Rows of RGBA video are padded to 4 bytes, which RGBA already is.
        const size_t stride = static_cast<size_t>(width) * 4;
        const size_t bytes = stride * static_cast<size_t>(height);
        if (map.size >= bytes) {
            std::lock_guard<std::mutex> lock(mutex);
            latest.width = width;
            latest.height = height;
            latest.rgba.assign(map.data, map.data + bytes);
            latest.serial = ++serial;
            fresh = true;
        }
        gst_buffer_unmap(buffer, &map);
    }

    static GstFlowReturn onSample(GstAppSink* sink, gpointer data)
    {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (sample) {
            static_cast<Impl*>(data)->keep(sample);
            gst_sample_unref(sample);
        }
        return GST_FLOW_OK;
    }

    static GstFlowReturn onPreroll(GstAppSink* sink, gpointer data)
    {
        GstSample* sample = gst_app_sink_pull_preroll(sink);
        if (sample) {
            static_cast<Impl*>(data)->keep(sample);
            gst_sample_unref(sample);
        }
        return GST_FLOW_OK;
    }
};

VideoPlayer::VideoPlayer() : _impl(std::make_unique<Impl>()) {}

VideoPlayer::~VideoPlayer() = default;

std::unique_ptr<VideoPlayer> VideoPlayer::create(const Options& options, std::string* error)
{
    if (!initGStreamer(error))
        return nullptr;
    std::unique_ptr<VideoPlayer> player(new VideoPlayer());
    Impl& impl = *player->_impl;
    impl.playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* videoSink = gst_element_factory_make("appsink", nullptr);
    const char* audioName = options.audioSink.empty() ? "autoaudiosink"
                            : options.audioSink == "none" ? "fakesink"
                                                          : options.audioSink.c_str();
    GstElement* audioSink = gst_element_factory_make(audioName, nullptr);
    if (!impl.playbin || !videoSink || !audioSink) {
        if (videoSink)
            gst_object_unref(videoSink);
        if (audioSink)
            gst_object_unref(audioSink);
        if (error)
            *error = "GStreamer's playbin, appsink or the sound sink is not installed";
        return nullptr;
    }
    if (options.audioSink == "none")
        g_object_set(audioSink, "sync", TRUE, nullptr);

    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", nullptr);
    gst_app_sink_set_caps(GST_APP_SINK(videoSink), caps);
    gst_caps_unref(caps);
    gst_app_sink_set_max_buffers(GST_APP_SINK(videoSink), 1);
    gst_app_sink_set_drop(GST_APP_SINK(videoSink), TRUE);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &Impl::onPreroll;
    callbacks.new_sample = &Impl::onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(videoSink), &callbacks, &impl, nullptr);

    g_object_set(impl.playbin, "video-sink", videoSink, "audio-sink", audioSink, nullptr);
    impl.videoSink = videoSink;
    impl.bus = gst_element_get_bus(impl.playbin);
    return player;
}

bool VideoPlayer::open(const std::string& fileOrAddress, std::string* error)
{
    if (!isPlayableAddress(fileOrAddress)) {
        if (error)
            *error = "only files, https addresses and http on the loopback are played";
        return false;
    }
    std::string uri = fileOrAddress;
    if (fileOrAddress.find("://") == std::string::npos) {
        struct stat info {};
        if (stat(fileOrAddress.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            if (error)
                *error = "no such file";
            return false;
        }
        GError* gerror = nullptr;
        gchar* converted = gst_filename_to_uri(fileOrAddress.c_str(), &gerror);
        if (!converted) {
            if (error)
                *error = gerror ? gerror->message : "not a file name";
            g_clear_error(&gerror);
            return false;
        }
        uri = converted;
        g_free(converted);
    }

    gst_element_set_state(_impl->playbin, GST_STATE_READY);
    {
        std::lock_guard<std::mutex> lock(_impl->mutex);
        _impl->fresh = false;
    }
    g_object_set(_impl->playbin, "uri", uri.c_str(), nullptr);
    gst_element_set_state(_impl->playbin, GST_STATE_PAUSED);
    _state = State::Paused;
    return true;
}

void VideoPlayer::play()
{
    gst_element_set_state(_impl->playbin, GST_STATE_PLAYING);
    _state = State::Playing;
}

void VideoPlayer::pause()
{
    gst_element_set_state(_impl->playbin, GST_STATE_PAUSED);
    _state = State::Paused;
}

void VideoPlayer::stop()
{
    gst_element_set_state(_impl->playbin, GST_STATE_PAUSED);
    gst_element_seek_simple(_impl->playbin, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
    _state = State::Stopped;
}

void VideoPlayer::seek(double seconds)
{
    const auto nanoseconds = static_cast<gint64>(seconds * 1e9);
    gst_element_seek_simple(_impl->playbin, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            nanoseconds < 0 ? 0 : nanoseconds);
}

double VideoPlayer::position() const
{
    gint64 value = 0;
    if (!gst_element_query_position(_impl->playbin, GST_FORMAT_TIME, &value))
        return 0.0;
    return static_cast<double>(value) / 1e9;
}

double VideoPlayer::duration() const
{
    gint64 value = 0;
    if (!gst_element_query_duration(_impl->playbin, GST_FORMAT_TIME, &value))
        return 0.0;
    return static_cast<double>(value) / 1e9;
}

bool VideoPlayer::hasAudio() const
{
    gint count = 0;
    g_object_get(_impl->playbin, "n-audio", &count, nullptr);
    return count > 0;
}

bool VideoPlayer::hasVideo() const
{
    gint count = 0;
    g_object_get(_impl->playbin, "n-video", &count, nullptr);
    return count > 0;
}

bool VideoPlayer::takeFrame(Frame* frame)
{
    std::lock_guard<std::mutex> lock(_impl->mutex);
    if (!_impl->fresh)
        return false;
    _impl->fresh = false;
    *frame = _impl->latest;
    return true;
}

void VideoPlayer::poll()
{
    while (GstMessage* message = gst_bus_pop(_impl->bus)) {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            gst_element_set_state(_impl->playbin, GST_STATE_PAUSED);
            _state = State::Stopped;
            if (_onEnd)
                _onEnd();
            break;
        case GST_MESSAGE_ERROR: {
            GError* gerror = nullptr;
            gst_message_parse_error(message, &gerror, nullptr);
            const std::string text = std::string("VideoPlayer: ") + (gerror ? gerror->message : "playback failed");
            g_clear_error(&gerror);
            gst_element_set_state(_impl->playbin, GST_STATE_READY);
            _state = State::Stopped;
            if (_onError)
                _onError(text);
            break;
        }
        default:
            break;
        }
        gst_message_unref(message);
    }
}

}  // namespace host
