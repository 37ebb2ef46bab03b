/*
 * Speaks one text at a time: speak queues a synthesis task on a background worker, and its
 * completion callback builds an audio player from the samples and starts it. The task and the
 * callback share one Utterance, while the pending utterance and the current player sit in a Shared
 * block that the callback reaches weakly. Stopping drops both, so a late callback finds that its
 * utterance is no longer the pending one and plays nothing.
 */
#include "ios/SpeechPlayer.h"

#include <atomic>

#include "audio/AudioPlayer.h"
#include "foundation/BackgroundTaskQueue.h"
#include "foundation/Log.h"
#include "host/Speech.h"

namespace {

// The worker of the background queue that synthesises (the file
// operations have the first).
constexpr int kSpeechWorker = 1;

}  // namespace

// One utterance on its way from the synthesiser.
struct Utterance {
    host::SpeechRequest request;
    float volume = 1.0f;
    // Atomic because stop sets it while the worker may be reading it through the pointer given to
    // synthesizeSpeech.
    std::atomic<bool> cancelled{false};
    host::SpeechAudio audio;
    bool synthesised = false;
    std::string error;
};

// At most one of the two is set at a time: speak clears both before it sets pending, and the
// callback clears pending before it makes the player.
struct SpeechPlayer::Shared {
    std::shared_ptr<Utterance> pending;
    std::unique_ptr<GxSound::AudioPlayer> player;
};

SpeechPlayer::SpeechPlayer() : _shared(std::make_shared<Shared>()) {}

SpeechPlayer::~SpeechPlayer()
{
    stop();
}

void SpeechPlayer::speak(const std::string& text, const std::string& voice, int wordsPerMinute, float volume)
{
    stop();
    if (text.empty())
        return;
    gx::BackgroundTaskQueue* queue = gx::BackgroundTaskQueue::getInstance();
    if (!queue)
        return;
    auto utterance = std::make_shared<Utterance>();
    utterance->request = {text, voice, wordsPerMinute};
    utterance->volume = volume;
    _shared->pending = utterance;
    // A weak pointer keeps a queued callback from prolonging the life of the shared state after
    // the SpeechPlayer is destroyed. The utterance is captured strongly, so the worker's output
    // buffers outlive a stop.
    std::weak_ptr<Shared> weak = _shared;
    queue->enqueue(
        kSpeechWorker,
        [weak, utterance](void*) {
            const std::shared_ptr<Shared> shared = weak.lock();
            // Stopped or replaced meanwhile: nothing to say.
            if (!shared || shared->pending != utterance)
                return;
            shared->pending.reset();
            if (!utterance->synthesised) {
                gx::log("AppController: cannot speak: %s", utterance->error.c_str());
                return;
            }
            std::string error;
            shared->player = GxSound::AudioPlayer::createWithSamples(
                utterance->audio.samples.data(), utterance->audio.samples.size(), 1, utterance->audio.sampleRate,
                &error);
            if (!shared->player) {
                gx::log("AppController: cannot play speech: %s", error.c_str());
                return;
            }
            shared->player->setVolume(utterance->volume);
            shared->player->play();
        },
        nullptr,
        [utterance] {
            utterance->synthesised = host::synthesizeSpeech(utterance->request, &utterance->audio, &utterance->error,
                                                            &utterance->cancelled);
        });
}

void SpeechPlayer::stop()
{
    if (_shared->pending) {
        // The flag must be set before the pointer is dropped; the worker holds its own reference
        // and sees the change there.
        _shared->pending->cancelled = true;
        _shared->pending.reset();
    }
    if (_shared->player) {
        _shared->player->stop();
        _shared->player.reset();
    }
}

SpeechPlayer::State SpeechPlayer::state() const
{
    if (_shared->pending)
        return State::Synthesising;
    if (_shared->player && _shared->player->isPlaying())
        return State::Speaking;
    return State::Idle;
}
