// Speech synthesised in process into memory: it is sound of about the length
// of the text, in the voice and at the rate asked; an unknown voice and a
// cancelled synthesis give no samples; nothing of the text is run.
#include "host/Speech.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>

namespace speech_test {

// Length as samples over rate, which counts the samples as one channel: 11025 samples at 22050 a
// second are 0.5 s. A rate that is not above zero gives 0 and avoids the division.
double seconds(const host::SpeechAudio& audio)
{
    return audio.sampleRate > 0 ? static_cast<double>(audio.samples.size()) / audio.sampleRate : 0.0;
}

// Loudness as a fraction of 16-bit full scale; a constant 16384 gives 0.5. The sum is kept in
// double because squares of many samples would overflow an int, and empty audio gives 0.
double rms(const host::SpeechAudio& audio)
{
    double sum = 0.0;
    for (int16_t s : audio.samples) sum += static_cast<double>(s) * s;
    return audio.samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(audio.samples.size())) / 32768.0;
}

// A failure is recorded without stopping the test, because ASSERT macros can't be used in a
// function that returns a value. The audio is returned in any case.
host::SpeechAudio speak(const std::string& text, const std::string& voice, int rate = 175)
{
    host::SpeechAudio audio;
    std::string error;
    EXPECT_TRUE(host::synthesizeSpeech({text, voice, rate}, &audio, &error)) << voice << ": " << error;
    return audio;
}

TEST(SpeechTest, EveryInterfaceLanguageIsSpoken)
{
    const struct {
        const char* voice;
        const char* text;
    } cases[] = {
        {"cmn", "点击运行按钮"},
        {"en-us", "Click the run button."},
        {"fr", "Cliquez sur le bouton Exécuter."},
        {"de", "Klicken Sie auf die Schaltfläche Ausführen."},
        {"es", "Haga clic en el botón Ejecutar."},
        {"ar", "انقر على زر التشغيل"},
        {"ja", "じっこうボタンをおしてください"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voice);
        const host::SpeechAudio audio = speak(c.text, c.voice);
        EXPECT_GT(audio.sampleRate, 8000);
        // The bounds are wide because each voice has its own pace. The loudness check is needed
        // beside them, since silence of the right length would pass on length alone.
        EXPECT_GT(seconds(audio), 0.4);
        EXPECT_LT(seconds(audio), 8.0);
        EXPECT_GT(rms(audio), 0.01);
    }
}

TEST(SpeechTest, TheRateChangesTheLength)
{
    const std::string text = "Drag the label onto the canvas and set its text in the attributes inspector.";
    const double slow = seconds(speak(text, "en-us", 120));
    const double fast = seconds(speak(text, "en-us", 360));
    // The rate triples from 120 to 360, but the length only has to shrink by more than half, so it
    // need not follow the rate exactly.
    EXPECT_GT(slow, fast * 2.0);
}

TEST(SpeechTest, AnUnknownVoiceOrACancelGivesNothing)
{
    host::SpeechAudio audio;
    std::string error;
    EXPECT_FALSE(host::synthesizeSpeech({"Hello", "no-such-voice", 175}, &audio, &error));
    EXPECT_NE(error.find("no-such-voice"), std::string::npos);
    EXPECT_TRUE(audio.samples.empty());

    // The flag is already set before the call, so the outcome does not depend on timing.
    const std::atomic<bool> cancelled{true};
    EXPECT_FALSE(host::synthesizeSpeech({"Hello there", "en-us", 175}, &audio, &error, &cancelled));
    // The same error string held the unknown voice's message a moment ago; an exact match shows
    // that it was replaced and not added to.
    EXPECT_EQ(error, "cancelled");
    EXPECT_TRUE(audio.samples.empty());
}

TEST(SpeechTest, TheTextIsOnlyRead)
{
    const std::string folder = gxtest::tempDir("speech/shell");
    const std::string marker = folder + "/made";
    // Command substitution, backticks, separators, a pipe and a redirection, then markup that
    // names a file. If a shell ran one of the commands, the marker would appear in the folder.
    const std::string texts[] = {
        "$(touch " + marker + ")",
        "`touch " + marker + "`; touch " + marker + " | tee " + marker + " && echo > " + marker,
        "<speak><audio src=\"" + marker + "\"/>[[h@l'oU]]</speak>",
    };
    for (const std::string& text : texts) {
        const host::SpeechAudio audio = speak(text, "en-us");
        EXPECT_GT(seconds(audio), 0.2) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Also catches a file made under some other name than the marker's.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace speech_test
