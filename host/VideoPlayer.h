// A video file or address played into RGBA frames for a texture, with its
// sound (GStreamer's playbin).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// One player plays one source at a time. Decoding runs on GStreamer's own
// threads; the newest frame waits, RGBA with its rows top first, until the
// main thread takes it, and the end and errors reach the callbacks from
// poll(), on the main thread. The sound goes to the system's output unless
// the options say otherwise.
class VideoPlayer {
public:
    enum class State { Stopped, Paused, Playing };

    struct Options {
        // The GStreamer sink of the sound: empty for the system's output,
        // "none" to decode the sound and drop it.
        std::string audioSink;
        // A CA file (PEM) whose certificates become the only trust anchors
        // of https sources, in place of the system's. Certificates and host
        // names are checked either way.
        std::string caFile;
        // "name:address" entries that answer the name lookups of network
        // sources in place of the resolver, from now on for the whole
        // process (overrideNameLookups, NameOverrides.h).
        std::vector<std::string> resolve;
    };

    struct Frame {
        int width = 0;
        int height = 0;
        // width x height x 4 bytes, straight alpha, top row first.
        std::vector<uint8_t> rgba;
        // Increases with each new frame.
        uint64_t serial = 0;
    };

    // Null, with the reason in `error`, when GStreamer or its playbin is
    // not there.
    static std::unique_ptr<VideoPlayer> create(const Options& options = Options(), std::string* error = nullptr);
    // Takes everything down where it is, fetching nothing more.
    ~VideoPlayer();

    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // A local file, or an https address (http only on this machine's
    // loopback). Prepares it paused at its start: the first frame comes
    // without playing. False, with the reason, for another kind of address
    // or a file that is not there; a source that turns out unplayable is
    // reported to the error callback.
    //
    // Every address an address leads to obeys the same rule as the first
    // (HttpSession::isAllowedAddress): the source follows no redirect by
    // itself, and poll() checks each one's target before it is fetched,
    // following at most HttpSession::kMaxRedirects. A refused redirect is
    // reported to the error callback ("VideoPlayer: refused the redirect
    // from <address> to <target>: ...") and nothing is fetched from it.
    // The redirects are counted afresh from each open().
    bool open(const std::string& fileOrAddress, std::string* error = nullptr);
    // After an error these four do nothing until the next open(): a source
    // that failed is not fetched again.
    void play();
    // A network source that is still loading (its first frame has not come,
    // it is still being fetched, or it is anywhere in its redirects, a
    // redirect answered but not yet followed included) is taken down: it
    // fetches nothing more, whatever poll() does, and the next play() starts
    // it afresh from its start, asking again for the last address it had
    // reached. Any other source stays where it is.
    void pause();
    // Back to the start, nothing playing; the source stays open (a source
    // that pause() took down stays down).
    void stop();
    // Nothing while a source is taken down.
    void seek(double seconds);

    State state() const { return _state; }
    // In seconds; 0 when not known (yet).
    double position() const;
    double duration() const;
    bool hasAudio() const;
    bool hasVideo() const;

    // The newest frame decoded since the last call; false when there is
    // none new.
    bool takeFrame(Frame* frame);

    // Delivers what happened since the last call: the end of the source
    // (the player is then stopped at its end) and errors, one per failed
    // source; follows the redirects that the rule allows.
    void poll();
    void setOnEnd(std::function<void()> callback) { _onEnd = std::move(callback); }
    // The error's text, "VideoPlayer: <reason>"; what the reason quotes of
    // the server or of an address is filtered as loggable() does.
    void setOnError(std::function<void(const std::string&)> callback) { _onError = std::move(callback); }

    struct Impl;

private:
    VideoPlayer();

    std::unique_ptr<Impl> _impl;
    State _state = State::Stopped;
    std::function<void()> _onEnd;
    std::function<void(const std::string&)> _onError;
};

// Whether `address` may be played: a path, a file: URI, an https address, or
// http on the loopback.
bool isPlayableAddress(const std::string& address);

}  // namespace host
