/*
 * Turns text into 16-bit samples with espeak-ng, which is loaded at run time instead of being
 * linked. synthesizeSpeech() readies the library and its synthesiser on first use, sets voice and
 * rate, then calls Synth, which delivers the sound in pieces to onSamples(). One mutex is held
 * throughout, since the synthesiser is shared by the whole process, so calls from several threads
 * run one after another. A failure to load or initialise is remembered and not tried again.
 */
#include "host/Speech.h"

#include <espeak-ng/speak_lib.h>

#include "host/DynamicLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace host {

namespace {

std::mutex& synthMutex()
{
    // Constructed before endSynthesizer is registered with atexit, so it still exists when that
    // handler locks it.
    static std::mutex mutex;
    return mutex;
}

// espeak-ng, opened when the first text is spoken: a run that speaks
// nothing does not load it and the sound-server libraries it brings.
const char kEspeakLibrary[] = "libespeak-ng.so.1";

// One list both declares the pointers and looks them up, so a function added here gets its slot
// and its lookup together.
#define GX_ESPEAK_FUNCTIONS(X) \
    X(Initialize) X(SetSynthCallback) X(Terminate) X(SetVoiceByName) X(SetParameter) X(Synth)

struct Espeak {
// decltype takes the type from the library's header without referring to the symbol, so nothing
// has to be linked.
#define GX_ESPEAK_SLOT(name) decltype(&::espeak_##name) name = nullptr;
    GX_ESPEAK_FUNCTIONS(GX_ESPEAK_SLOT)
#undef GX_ESPEAK_SLOT
};

// With the mutex held: the library's functions, or null with `error` set.
const Espeak* espeak(std::string* error)
{
    static Espeak api;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* library = openLibrary(kEspeakLibrary, &failure);
        bool resolved = library != nullptr;
// The && skips the remaining lookups after the first one that fails.
#define GX_ESPEAK_RESOLVE(name) \
    resolved = resolved && resolveFunction(library, kEspeakLibrary, "espeak_" #name, &api.name, &failure);
        GX_ESPEAK_FUNCTIONS(GX_ESPEAK_RESOLVE)
#undef GX_ESPEAK_RESOLVE
        if (resolved)
            failure.clear();
    }
    if (!failure.empty()) {
        if (error)
            *error = failure;
        return nullptr;
    }
    return &api;
}

// espeak-ng keeps one synthesiser for the process: made on first use, ended
// at exit. 0 until made; -1 when it cannot be.
int g_sampleRate = 0;

// Lives on the stack of synthesizeSpeech(). That is enough because synthesis is synchronous: the
// callbacks come before Synth returns.
struct Collect {
    std::vector<int16_t>* samples;
    const std::atomic<bool>* cancel;
    bool cancelled = false;
};

int onSamples(short* wav, int count, espeak_EVENT* events)
{
    auto* collect = events != nullptr ? static_cast<Collect*>(events->user_data) : nullptr;
    if (collect == nullptr)
        return 0;
    if (collect->cancel != nullptr && collect->cancel->load()) {
        collect->cancelled = true;
        return 1;  // stops the synthesis
    }
    if (wav != nullptr && count > 0)
        collect->samples->insert(collect->samples->end(), wav, wav + count);
    return 0;
}

void endSynthesizer()
{
    std::lock_guard<std::mutex> lock(synthMutex());
    if (g_sampleRate > 0)
        espeak(nullptr)->Terminate();
    // Keeps a later call from using the ended synthesiser; ensureSynthesizer() then reports
    // failure.
    g_sampleRate = -1;
}

// With the mutex held.
bool ensureSynthesizer(std::string* error)
{
    std::string missing;
    const Espeak* api = espeak(&missing);
    if (g_sampleRate == 0) {
        // Synchronous output hands the samples to the callback instead of playing them. DONT_EXIT
        // makes missing data return an error where the library would otherwise end the process.
        const int rate = api ? api->Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) : 0;
        if (rate <= 0) {
            g_sampleRate = -1;
        } else {
            g_sampleRate = rate;
            api->SetSynthCallback(onSamples);
            std::atexit(endSynthesizer);
        }
    }
    if (g_sampleRate < 0) {
        if (error)
            *error = "the speech synthesiser (espeak-ng) or its data is not there" +
                     (missing.empty() ? std::string() : ": " + missing);
        return false;
    }
    return true;
}

}  // namespace

bool synthesizeSpeech(const SpeechRequest& request, SpeechAudio* out, std::string* error,
                      const std::atomic<bool>* cancel)
{
    auto fail = [error](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (out == nullptr)
        return fail("nowhere to put the speech");
    out->samples.clear();
    out->sampleRate = 0;

    std::lock_guard<std::mutex> lock(synthMutex());
    if (!ensureSynthesizer(error))
        return false;
    // Not null here: a positive g_sampleRate, which ensureSynthesizer() has just confirmed, is set
    // only once the library is loaded.
    const Espeak* api = espeak(nullptr);
    if (api->SetVoiceByName(request.voice.c_str()) != EE_OK)
        return fail("no voice \"" + request.voice + "\"");
    api->SetParameter(espeakRATE, std::clamp(request.wordsPerMinute, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);

    const std::string& text = request.text;
    Collect collect{&out->samples, cancel};
    // Plain UTF-8 text: markup and phoneme codes are not interpreted.
    const espeak_ERROR result =
        api->Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &collect);
    // Tested before the result, and with the flag read again, because it may have been raised
    // after the last callback. Partial sound is thrown away.
    if (collect.cancelled || (cancel != nullptr && cancel->load())) {
        out->samples.clear();
        return fail("cancelled");
    }
    if (result != EE_OK) {
        out->samples.clear();
        return fail("the synthesiser refused the text");
    }
    // Set last, so a sample rate of 0 goes with every failure past the null check.
    out->sampleRate = g_sampleRate;
    return true;
}

}  // namespace host
