#include "tools/previewvideo/VideoEncoder.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace previewvideo {

namespace {

constexpr int kKeyFrameSeconds = 5;
// Frames waiting for the encoder at most; the frames' buffers are reused.
constexpr int kQueuedFrames = 4;
// Seconds the encoder may take to write the file's end after the last frame.
constexpr GstClockTime kFinishTimeout = 120 * GST_SECOND;

std::string messageError(GstMessage* message)
{
    GError* gerror = nullptr;
    gst_message_parse_error(message, &gerror, nullptr);
    std::string text = gerror ? gerror->message : "the encoder failed";
    g_clear_error(&gerror);
    return text;
}

}  // namespace

struct VideoEncoder::Pipeline {
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    GstBus* bus = nullptr;
    // The encoder's frames, counted on its streaming thread.
    guint64 encoded = 0;
    guint64 framesPerSecond = 1;
    GstClockTime segmentStart = 0;
    // The frames' buffers, used again once encoded.
    GstBufferPool* frames = nullptr;

    ~Pipeline()
    {
        if (pipeline)
            gst_element_set_state(pipeline, GST_STATE_NULL);
        if (frames) {
            gst_buffer_pool_set_active(frames, FALSE);
            gst_object_unref(frames);
        }
        if (source)
            gst_object_unref(source);
        if (bus)
            gst_object_unref(bus);
        if (pipeline)
            gst_object_unref(pipeline);
    }

    // avenc_mpeg4 hands its frames on without valid times (libav's "no
    // time" turned into 2^63 ns), which mp4mux then writes as a video of no
    // length: each frame gets its time again on its way out, in the encoder's
    // segment (no B-frames, so the frames leave in the order they came).
    static GstPadProbeReturn timeFrame(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<Pipeline*>(data);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            const GstSegment* segment = nullptr;
            if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
                gst_event_parse_segment(event, &segment);
                self->segmentStart = segment->start;
            }
            return GST_PAD_PROBE_OK;
        }
        const guint64 frame = self->encoded++;
        GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_BUFFER_PTS(buffer) = self->segmentStart + gst_util_uint64_scale(frame, GST_SECOND, self->framesPerSecond);
        GST_BUFFER_DTS(buffer) = GST_BUFFER_PTS(buffer);
        GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, self->framesPerSecond);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        return GST_PAD_PROBE_OK;
    }

    // Whether the pipeline reported an error; the first one is kept.
    bool failed()
    {
        while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            if (failure.empty())
                failure = messageError(message);
            gst_message_unref(message);
        }
        return !failure.empty();
    }

    std::string failure;
};

std::unique_ptr<VideoEncoder> VideoEncoder::open(const std::string& path, const Settings& settings, std::string* error)
{
    GError* gerror = nullptr;
    if (!gst_init_check(nullptr, nullptr, &gerror)) {
        *error = gerror ? gerror->message : "GStreamer does not start";
        g_clear_error(&gerror);
        return nullptr;
    }
    for (const char* element : {"appsrc", "videoflip", "videoconvert", "avenc_mpeg4", "mp4mux", "filesink"}) {
        GstElementFactory* factory = gst_element_factory_find(element);
        if (!factory) {
            *error = std::string("GStreamer's element ") + element + " is not installed";
            return nullptr;
        }
        gst_object_unref(factory);
    }
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2 ||
        settings.framesPerSecond <= 0) {
        *error = "the frames must have an even width and height and a positive rate";
        return nullptr;
    }

    std::unique_ptr<VideoEncoder> encoder(new VideoEncoder());
    encoder->_path = path;
    encoder->_partPath = path + ".part";
    encoder->_settings = settings;
    auto pipeline = std::make_unique<Pipeline>();
    char description[512];
    // The screens change little from frame to frame: a key frame every five
    // seconds keeps the files small (a whole screen costs as much as seconds
    // of the others) and a seek short; the quantizer stays fine enough (at
    // most 5) for the screens' small text; no B-frames, so that every frame
    // decodes in its order.
    std::snprintf(description, sizeof description,
                  "appsrc name=source format=time max-bytes=%d "
                  "caps=video/x-raw,format=RGBA,width=%d,height=%d,framerate=%d/1,pixel-aspect-ratio=1/1 "
                  "! videoflip video-direction=%s ! videoconvert ! video/x-raw,format=I420 "
                  "! avenc_mpeg4 name=encoder bitrate=%d gop-size=%d max-bframes=0 qmax=5 "
                  "! mp4mux faststart=true ! filesink name=sink",
                  settings.width * settings.height * 4 * kQueuedFrames, settings.width, settings.height,
                  settings.framesPerSecond, settings.bottomRowFirst ? "vert" : "identity", settings.bitsPerSecond,
                  settings.framesPerSecond * kKeyFrameSeconds);
    pipeline->pipeline = gst_parse_launch(description, &gerror);
    if (!pipeline->pipeline || gerror) {
        *error = std::string("the encoding pipeline cannot be made: ") + (gerror ? gerror->message : "");
        g_clear_error(&gerror);
        return nullptr;
    }
    pipeline->source = gst_bin_get_by_name(GST_BIN(pipeline->pipeline), "source");
    pipeline->framesPerSecond = static_cast<guint64>(settings.framesPerSecond);
    GstElement* videoEncoder = gst_bin_get_by_name(GST_BIN(pipeline->pipeline), "encoder");
    GstPad* encoded = gst_element_get_static_pad(videoEncoder, "src");
    gst_pad_add_probe(encoded,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &Pipeline::timeFrame, pipeline.get(), nullptr);
    gst_object_unref(encoded);
    gst_object_unref(videoEncoder);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline->pipeline), "sink");
    g_object_set(sink, "location", encoder->_partPath.c_str(), nullptr);
    gst_object_unref(sink);
    pipeline->bus = gst_element_get_bus(pipeline->pipeline);
    pipeline->frames = gst_buffer_pool_new();
    GstStructure* poolConfig = gst_buffer_pool_get_config(pipeline->frames);
    gst_buffer_pool_config_set_params(poolConfig, nullptr, static_cast<guint>(settings.width * settings.height * 4), 0,
                                      0);
    if (!gst_buffer_pool_set_config(pipeline->frames, poolConfig) ||
        !gst_buffer_pool_set_active(pipeline->frames, TRUE)) {
        *error = "the frames' buffers cannot be made";
        return nullptr;
    }
    if (gst_element_set_state(pipeline->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        pipeline->failed();
        *error =
            encoder->_partPath + ": cannot be written" + (pipeline->failure.empty() ? "" : ": " + pipeline->failure);
        pipeline.reset();
        std::remove(encoder->_partPath.c_str());
        return nullptr;
    }
    encoder->_pipeline = std::move(pipeline);
    return encoder;
}

VideoEncoder::~VideoEncoder()
{
    if (_pipeline) {
        _pipeline.reset();
        std::remove(_partPath.c_str());
    }
}

bool VideoEncoder::push(const uint8_t* rgba)
{
    if (!_pipeline || _pipeline->failed())
        return false;
    const size_t bytes = static_cast<size_t>(_settings.width) * static_cast<size_t>(_settings.height) * 4;
    // A few frames wait for the encoder at most; a pipeline that failed
    // takes none any more (and stops waiting).
    while (gst_app_src_get_current_level_bytes(GST_APP_SRC(_pipeline->source)) >= kQueuedFrames * bytes) {
        if (_pipeline->failed())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    GstBuffer* buffer = nullptr;
    if (gst_buffer_pool_acquire_buffer(_pipeline->frames, &buffer, nullptr) != GST_FLOW_OK)
        return false;
    gst_buffer_fill(buffer, 0, rgba, bytes);
    const auto rate = static_cast<guint64>(_settings.framesPerSecond);
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(static_cast<guint64>(_frames), GST_SECOND, rate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, rate);
    // The source takes the buffer, whatever it answers.
    if (gst_app_src_push_buffer(GST_APP_SRC(_pipeline->source), buffer) != GST_FLOW_OK)
        return false;
    ++_frames;
    return true;
}

bool VideoEncoder::finish(std::string* error)
{
    if (!_pipeline) {
        *error = "the video is already finished";
        return false;
    }
    std::string reason;
    if (_frames == 0) {
        reason = "no frames";
    } else if (_pipeline->failed()) {
        reason = _pipeline->failure;
    } else if (gst_app_src_end_of_stream(GST_APP_SRC(_pipeline->source)) != GST_FLOW_OK) {
        reason = "the encoder refused the end of the video";
    } else {
        GstMessage* message = gst_bus_timed_pop_filtered(
            _pipeline->bus, kFinishTimeout, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!message)
            reason = "the encoder did not finish";
        else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            reason = messageError(message);
        if (message)
            gst_message_unref(message);
    }
    _pipeline.reset();
    if (reason.empty() && std::rename(_partPath.c_str(), _path.c_str()) != 0)
        reason = "cannot be put in place";
    if (!reason.empty()) {
        std::remove(_partPath.c_str());
        *error = _path + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace previewvideo
