#include "host/VideoPlayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "host/HttpSession.h"
#include "host/Log.h"
#include "host/NameOverrides.h"

namespace host {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Whether an address is fetched over the network (http or https).
bool isNetworkAddress(const std::string& address)
{
    const size_t separator = address.find("://");
    if (separator == std::string::npos)
        return false;
    const std::string scheme = address.substr(0, separator);
    return g_ascii_strcasecmp(scheme.c_str(), "http") == 0 || g_ascii_strcasecmp(scheme.c_str(), "https") == 0;
}

// Whether the source GStreamer takes for a network address lets its
// redirects be checked: it can be told not to follow them.
bool networkSourceIsCheckable(const std::string& uri)
{
    GstElement* probe = gst_element_make_from_uri(GST_URI_SRC, uri.c_str(), nullptr, nullptr);
    if (!probe)
        return false;
    gst_object_ref_sink(probe);
    const bool checkable = g_object_class_find_property(G_OBJECT_GET_CLASS(probe), "automatic-redirect") != nullptr;
    gst_object_unref(probe);
    return checkable;
}

bool isRedirectStatus(guint status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether a message's structure is a network source's report of a response
// ("http-headers") that redirects elsewhere.
bool isRedirectResponse(const GstStructure* response)
{
    guint status = 0;
    return response && gst_structure_has_name(response, "http-headers") &&
           gst_structure_get_uint(response, "http-status-code", &status) && isRedirectStatus(status);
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
    if (isNetworkAddress(address))
        return HttpSession::isAllowedAddress(address);
    if (startsWith(address, "file://"))
        return true;
    // Any other scheme is refused; what has none is a path.
    return address.find("://") == std::string::npos;
}

struct VideoPlayer::Impl {
    GstElement* playbin = nullptr;
    GstBus* bus = nullptr;
    // What each playbin is made with, set before the first: the element
    // that takes the sound (kept in time with the picture when it is not a
    // device's), and the trust anchors of https sources.
    std::string audioSink;
    bool audioSync = false;
    std::string caFile;

    // Main thread: the redirects followed since open(), and the redirect
    // that the source has just answered, from the address to the target
    // its Location names (empty when none).
    int redirects = 0;
    std::string redirectFrom;
    std::string redirectLocation;
    // Main thread: the source has failed. It stays as it is, fetching
    // nothing more, until the next open().
    bool failed = false;
    // Main thread: the source is fetched over the network.
    bool network = false;
    // Main thread: a network source paused while it was still loading was
    // taken down; play() starts it afresh.
    bool dropped = false;
    // The source has sent the end of what it fetched since it last started
    // or moved (set on its streaming thread). A source that failed sends
    // it too.
    std::atomic<bool> sourceDone{false};
    // The source has been answered with a redirect that poll() has not
    // followed yet (set on the thread that reports it).
    std::atomic<bool> redirectAnswered{false};
    // An error has been posted that poll() has not said yet (set on the
    // thread that posts it). Until then the playbin is left as it is: set
    // going again, it would start its failed source again and ask the
    // server once more.
    std::atomic<bool> errorPosted{false};

    std::mutex mutex;
    Frame latest;
    bool fresh = false;
    uint64_t serial = 0;

    ~Impl() { release(); }

    // A playbin whose pictures come here as RGBA and whose sound goes to
    // the sound element; null when GStreamer lacks one of them.
    GstElement* makePlaybin()
    {
        GstElement* made = gst_element_factory_make("playbin", nullptr);
        GstElement* videoSink = gst_element_factory_make("appsink", nullptr);
        GstElement* soundSink = gst_element_factory_make(audioSink.c_str(), nullptr);
        if (!made || !videoSink || !soundSink) {
            for (GstElement* element : {made, videoSink, soundSink}) {
                if (element)
                    gst_object_unref(gst_object_ref_sink(element));
            }
            return nullptr;
        }
        if (audioSync)
            g_object_set(soundSink, "sync", TRUE, nullptr);
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", nullptr);
        gst_app_sink_set_caps(GST_APP_SINK(videoSink), caps);
        gst_caps_unref(caps);
        gst_app_sink_set_max_buffers(GST_APP_SINK(videoSink), 1);
        gst_app_sink_set_drop(GST_APP_SINK(videoSink), TRUE);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_preroll = &Impl::onPreroll;
        callbacks.new_sample = &Impl::onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(videoSink), &callbacks, this, nullptr);
        g_object_set(made, "video-sink", videoSink, "audio-sink", soundSink, nullptr);
        g_signal_connect(made, "source-setup", G_CALLBACK(&Impl::onSourceSetup), this);
        return made;
    }

    // Makes `made` the playbin, with its bus.
    void adopt(GstElement* made)
    {
        playbin = GST_ELEMENT(gst_object_ref_sink(made));
        bus = gst_element_get_bus(playbin);
        gst_bus_set_sync_handler(bus, &Impl::onPosted, this, nullptr);
    }

    // Takes the playbin down to nothing and lets it go.
    void release()
    {
        if (playbin) {
            gst_element_set_state(playbin, GST_STATE_NULL);
            gst_object_unref(playbin);
            playbin = nullptr;
        }
        if (bus) {
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
            bus = nullptr;
        }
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

    // On a GStreamer thread, for each source made: a network source follows
    // no redirect (poll() checks and follows them), checks certificates
    // and trusts the CA file when there is one.
    static void onSourceSetup(GstElement*, GstElement* source, gpointer data)
    {
        Impl* impl = static_cast<Impl*>(data);
        impl->sourceDone = false;
        impl->redirectAnswered = false;
        if (GstPad* pad = gst_element_get_static_pad(source, "src")) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &Impl::onSourceEvent, impl, nullptr);
            gst_object_unref(pad);
        }
        GObjectClass* kind = G_OBJECT_GET_CLASS(source);
        if (g_object_class_find_property(kind, "automatic-redirect"))
            g_object_set(source, "automatic-redirect", FALSE, nullptr);
        if (g_object_class_find_property(kind, "ssl-strict"))
            g_object_set(source, "ssl-strict", TRUE, nullptr);
        if (!impl->caFile.empty() && g_object_class_find_property(kind, "ssl-ca-file")) {
            g_object_set(source, "ssl-ca-file", impl->caFile.c_str(), nullptr);
            if (g_object_class_find_property(kind, "ssl-use-system-ca-file"))
                g_object_set(source, "ssl-use-system-ca-file", FALSE, nullptr);
        }
    }

    // On the source's streaming thread: notes whether it has fetched all
    // there is, until it starts again or moves (a seek).
    static GstPadProbeReturn onSourceEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (event && GST_EVENT_TYPE(event) == GST_EVENT_EOS)
            static_cast<Impl*>(data)->sourceDone = true;
        else if (event && (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP || GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT))
            static_cast<Impl*>(data)->sourceDone = false;
        return GST_PAD_PROBE_OK;
    }

    // On the thread that posts it, as it is posted: notes a redirect
    // answered, or an error, before poll() sees it.
    static GstBusSyncReply onPosted(GstBus*, GstMessage* message, gpointer data)
    {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT && isRedirectResponse(gst_message_get_structure(message)))
            static_cast<Impl*>(data)->redirectAnswered = true;
        else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            static_cast<Impl*>(data)->errorPosted = true;
        return GST_BUS_PASS;
    }

    // The source has failed (not on a redirect, which poll() follows) and
    // poll() has not said it yet.
    bool failureUnsaid() const
    {
        return !redirectAnswered &&
               (errorPosted || gst_element_get_state(playbin, nullptr, nullptr, 0) == GST_STATE_CHANGE_FAILURE);
    }

    // Whether the network source is still being fetched, the first frame
    // (the preroll) has not come yet, or the source stopped at a redirect
    // that poll() would follow.
    bool loading() const
    {
        return !sourceDone || redirectAnswered ||
               gst_element_get_state(playbin, nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC;
    }

    // Takes everything down to nothing at all: the source closes its
    // connection and asks for nothing more. The messages of what was taken
    // down are dropped. What starts next starts in a new playbin, set to the
    // same address: one taken down while it was still setting up its
    // streams can keep some of their pads and abort on them when it starts
    // again. (Should a new one not be made, the old one serves.)
    void takeDown()
    {
        gst_element_set_state(playbin, GST_STATE_NULL);
        dropMessages();
        if (GstElement* made = makePlaybin()) {
            gchar* uri = nullptr;
            g_object_get(playbin, "uri", &uri, nullptr);
            if (uri)
                g_object_set(made, "uri", uri, nullptr);
            g_free(uri);
            release();
            adopt(made);
        }
        sourceDone = false;
        redirectAnswered = false;
        errorPosted = false;
        redirectFrom.clear();
        redirectLocation.clear();
    }

    // Drops the messages waiting on the bus: those of a source that has
    // failed or been replaced.
    void dropMessages()
    {
        gst_bus_set_flushing(bus, TRUE);
        gst_bus_set_flushing(bus, FALSE);
    }

    // Notes the redirect of a response the source reports ("http-headers",
    // posted before the error that a redirect it does not follow becomes).
    void noteResponse(const GstStructure* response)
    {
        if (!response || !gst_structure_has_name(response, "http-headers"))
            return;
        redirectFrom.clear();
        redirectLocation.clear();
        const GValue* value = gst_structure_get_value(response, "response-headers");
        if (!isRedirectResponse(response) || !value || !GST_VALUE_HOLDS_STRUCTURE(value))
            return;
        const GstStructure* headers = gst_value_get_structure(value);
        for (gint i = 0; i < gst_structure_n_fields(headers); ++i) {
            const gchar* name = gst_structure_nth_field_name(headers, i);
            const gchar* location = gst_structure_get_string(headers, name);
            if (g_ascii_strcasecmp(name, "Location") == 0 && location)
                redirectLocation = location;
        }
        const gchar* from = gst_structure_get_string(response, "uri");
        redirectFrom = from ? from : "";
    }

    // After the source failed on a redirect: its target is fetched, in the
    // `wanted` state, when the address rule lets it; otherwise false with
    // the reason in *refused.
    bool followRedirect(GstState wanted, std::string* refused)
    {
        const std::string from = redirectFrom;
        gchar* joined = gst_uri_join_strings(from.c_str(), redirectLocation.c_str());
        const std::string target = joined ? joined : "";
        g_free(joined);
        redirectFrom.clear();
        redirectLocation.clear();
        const std::string shownFrom = loggable(from);
        if (target.empty()) {
            *refused = "VideoPlayer: the redirect from " + shownFrom + " has no usable address";
        } else if (!HttpSession::isAllowedAddress(target)) {
            *refused = "VideoPlayer: refused the redirect from " + shownFrom + " to " + loggable(target) +
                       ": only https, or http to this machine, is played";
        } else if (++redirects > HttpSession::kMaxRedirects) {
            *refused = "VideoPlayer: more than " + std::to_string(HttpSession::kMaxRedirects) +
                       " redirects, the last from " + shownFrom;
        } else {
            // From the start: a playbin that failed in READY keeps the failed
            // source and starts it again beside the new one.
            takeDown();
            g_object_set(playbin, "uri", target.c_str(), nullptr);
            gst_element_set_state(playbin, wanted);
            return true;
        }
        return false;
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
    impl.audioSink = options.audioSink.empty() ? "autoaudiosink"
                     : options.audioSink == "none" ? "fakesink"
                                                   : options.audioSink;
    impl.audioSync = options.audioSink == "none";
    impl.caFile = options.caFile;
    GstElement* playbin = impl.makePlaybin();
    if (!playbin) {
        if (error)
            *error = "GStreamer's playbin, appsink or the sound sink is not installed";
        return nullptr;
    }
    impl.adopt(playbin);
    if (!overrideNameLookups(options.resolve)) {
        if (error)
            *error = "a name lookup entry is not \"name:address\"";
        return nullptr;
    }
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
    } else if (isNetworkAddress(uri) && !networkSourceIsCheckable(uri)) {
        if (error)
            *error = "no network source here lets its redirects be checked";
        return false;
    }

    _impl->takeDown();
    _impl->redirects = 0;
    _impl->failed = false;
    _impl->dropped = false;
    _impl->network = isNetworkAddress(uri);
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
    if (_impl->failed)
        return;
    _state = State::Playing;
    // A source that has failed, or stopped at a redirect, waits for poll():
    // it says the failure, or follows the redirect in this state.
    if (_impl->errorPosted || _impl->failureUnsaid())
        return;
    // A source taken down starts afresh from here (the playbin's address:
    // the last one it was sent to).
    _impl->dropped = false;
    gst_element_set_state(_impl->playbin, GST_STATE_PLAYING);
}

void VideoPlayer::pause()
{
    if (_impl->failed)
        return;
    _state = State::Paused;
    if (_impl->dropped)
        return;
    // A source that has just failed fetches nothing more and the next
    // poll() says it; set going again, it would ask for it again.
    if (_impl->failureUnsaid())
        return;
    // A network source still loading is not left fetching (nor retrying a
    // server that stalls, nor following a redirect) while nothing plays.
    if (_impl->network && _impl->loading()) {
        _impl->takeDown();
        _impl->dropped = true;
        return;
    }
    gst_element_set_state(_impl->playbin, GST_STATE_PAUSED);
}

void VideoPlayer::stop()
{
    if (_impl->failed)
        return;
    if (_impl->dropped) {
        // Already nothing: play() starts it afresh, at its start.
        _state = State::Stopped;
        return;
    }
    gst_element_set_state(_impl->playbin, GST_STATE_PAUSED);
    gst_element_seek_simple(_impl->playbin, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
    _state = State::Stopped;
}

void VideoPlayer::seek(double seconds)
{
    if (_impl->failed || _impl->dropped)
        return;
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
        case GST_MESSAGE_ELEMENT:
            _impl->noteResponse(gst_message_get_structure(message));
            break;
        case GST_MESSAGE_ERROR: {
            // A redirect is an error of the source, which follows none: its
            // target is fetched here when the address rule lets it.
            std::string text;
            if (!_impl->redirectLocation.empty() &&
                _impl->followRedirect(_state == State::Playing ? GST_STATE_PLAYING : GST_STATE_PAUSED, &text))
                break;
            if (text.empty()) {
                GError* gerror = nullptr;
                gst_message_parse_error(message, &gerror, nullptr);
                // Often the server's own words: its reason phrase.
                text = "VideoPlayer: " + (gerror ? loggable(gerror->message) : std::string("playback failed"));
                g_clear_error(&gerror);
            }
            // The failure is said once: the other elements' errors that
            // follow from it are dropped.
            _impl->takeDown();
            _impl->failed = true;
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
