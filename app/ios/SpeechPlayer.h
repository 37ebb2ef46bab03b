// The speech synthesiser of the application controller: a text is
// synthesised off the main thread (host/Speech) and played from memory
// through the engine's sound output, one utterance at a time. Main thread
// only.
#pragma once

#include <memory>
#include <string>

class SpeechPlayer {
public:
    enum class State { Idle, Synthesising, Speaking };

    SpeechPlayer();
    ~SpeechPlayer();
    SpeechPlayer(const SpeechPlayer&) = delete;
    SpeechPlayer& operator=(const SpeechPlayer&) = delete;

    // Stops what is spoken, then speaks the text in the voice, at the speed
    // (words per minute) and volume (0 to 1). A text that cannot be
    // synthesised is logged once and nothing is spoken.
    void speak(const std::string& text, const std::string& voice, int wordsPerMinute, float volume);
    // Stops at once, also a synthesis on its way.
    void stop();
    State state() const;

    struct Shared;

private:
    std::shared_ptr<Shared> _shared;
};
