// Speech synthesised in this process (espeak-ng) into memory: 16-bit mono
// samples that the caller plays through its own sound output. The text is
// read as plain UTF-8: no markup, no phoneme codes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct SpeechRequest {
    std::string text;
    // An espeak-ng voice name: "en-us", "cmn", "fr", ...
    std::string voice = "en-us";
    // Words per minute, kept within 80 to 450.
    int wordsPerMinute = 175;
};

struct SpeechAudio {
    std::vector<int16_t> samples;  // mono
    int sampleRate = 0;
};

// Synthesises the request into `out`. False, with the reason in *error, when
// the synthesiser or its data is not there, the voice is unknown, or
// `cancel` became true meanwhile (the samples made so far are dropped). Any
// thread; calls are serialised, one synthesis at a time in the process.
bool synthesizeSpeech(const SpeechRequest& request, SpeechAudio* out, std::string* error = nullptr,
                      const std::atomic<bool>* cancel = nullptr);

}  // namespace host
