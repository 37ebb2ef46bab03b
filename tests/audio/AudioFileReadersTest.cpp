// Sound files into PCM: which reader a name goes to, what each accepts, and
// what it makes of damaged or foreign files.
#include "AudioTestSupport.h"

#include "audio/AudioFileReaders.h"

#include <AL/al.h>

namespace audio_file_readers_test {

using namespace audiotest;
using GxSound::GSPcmData;

// Builds small sound files byte by byte or through a sound writer, puts them in the test package
// and loads them with GSLoadAudioFileForOpenAL. What comes back is compared with the samples that
// went in: OpenAL format, rate, size and, where the coding is lossless, the bytes themselves. A
// load that fails has to return false and leave a reason in the error string. The sample
// generators count in frames, so a stereo tone of 1000 frames holds 2000 samples, or 4000 bytes at
// 16 bits.
class AudioFileReadersTest : public LoopbackTest {};

// A Creative Voice file of 16-bit samples in one sound block, ended by the
// container's terminator byte.
std::string vocBytes(const std::vector<int16_t>& samples, int channels, int rate = kRate)
{
    const std::string data = sampleBytes(samples);
    // Nineteen letters and the 0x1A make 20 bytes; the three 2-byte fields that follow bring the
    // header to the 26 bytes it declares.
    std::string out = "Creative Voice File\x1A";
    putLE(out, 26, 2);      // header size
    putLE(out, 0x0114, 2);  // version 1.20
    // The complement of 0x0114 is 0xFEEB, and adding 0x1234 gives 0x1111F, of which the low 16
    // bits are kept.
    putLE(out, 0x111F, 2);  // the version's check: its complement + 0x1234
    out.push_back(9);       // a block of sound in the newer form
    // The block's length counts its own 12 bytes of fields as well as the samples: 4 for the rate,
    // 1 for the bits, 1 for the channels, 2 for the coding and 4 zeros. A new field here has to be
    // added to the 12.
    putLE(out, static_cast<uint32_t>(12 + data.size()), 3);
    putLE(out, static_cast<uint32_t>(rate), 4);
    out.push_back(16);
    out.push_back(static_cast<char>(channels));
    putLE(out, 4, 2);  // signed 16-bit PCM
    putLE(out, 0, 4);
    out += data;
    out.push_back(0);  // the terminator
    return out;
}

// Covers the four formats that OpenAL's core takes, at several rates. The size follows from 1000
// frames times the frame's bytes: 1000 for 8-bit mono, 2000 for 16-bit mono or 8-bit stereo, 4000
// for 16-bit stereo.
TEST_F(AudioFileReadersTest, PcmFilesComeOutAsStoredWithTheirOpenALFormat)
{
    const std::vector<int16_t> mono = sine(1000, 1);
    const std::vector<int16_t> stereo = sine(1000, 2);
    std::string mono8;
    // WAV keeps 8-bit samples unsigned with silence at 128, so the high byte of each sample is
    // shifted up: 0 becomes 128 and -32768 becomes 0.
    for (int16_t s : mono) mono8.push_back(static_cast<char>(static_cast<uint8_t>((s >> 8) + 128)));
    struct Case {
        const char* name;
        std::string file;
        int format;
        int rate;
        int size;
        std::string pcm;  // empty: not compared
    } cases[] = {
        {"m8.wav", wavBytes(mono, 1, 8, 22050), AL_FORMAT_MONO8, 22050, 1000, mono8},
        {"m16.wav", wavBytes(mono, 1, 16, 8000), AL_FORMAT_MONO16, 8000, 2000, sampleBytes(mono)},
        {"s16.wav", wavBytes(stereo, 2), AL_FORMAT_STEREO16, kRate, 4000, sampleBytes(stereo)},
        {"s8.WAV", wavBytes(stereo, 2, 8), AL_FORMAT_STEREO8, kRate, 2000, ""},
        {"noextension", wavBytes(mono, 1), AL_FORMAT_MONO16, kRate, 2000, sampleBytes(mono)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSPcmData pcm;
        std::string error;
        ASSERT_TRUE(GxSound::GSLoadAudioFileForOpenAL(put(c.name, c.file), &pcm, &error)) << error;
        EXPECT_EQ(pcm.format, c.format);
        EXPECT_EQ(pcm.frequency, c.rate);
        if (!c.pcm.empty()) {
            EXPECT_EQ(std::string(pcm.bytes.begin(), pcm.bytes.end()), c.pcm);
        }
        EXPECT_EQ(pcm.size(), c.size);
    }
}

// Only the last extension of the last path component counts, in either case of letters:
// "dir.mp3/a" has none and needs no conversion, while "a.wav.mp3" does.
TEST_F(AudioFileReadersTest, TheExtensionChoosesTheReader)
{
    struct Case {
        const char* path;
        bool converts;
    } cases[] = {
        {"a.wav", false}, {"a.WAV", false}, {"a.Wav", false}, {"dir.mp3/a", false}, {"a", false},
        {"a.mp3", true},  {"a.aif", true},  {"a.flac", true}, {"/x/y/a.MP3", true}, {"a.wav.mp3", true},
    };
    for (const Case& c : cases) EXPECT_EQ(GxSound::GSNeedsConversion(c.path), c.converts) << c.path;
}

TEST_F(AudioFileReadersTest, ABigEndianFileNamedWavIsRefusedAndConvertedUnderItsOwnExtension)
{
    const std::vector<int16_t> samples = sine(500, 2);
    const std::string aiff = aiffBytes(samples, 2);
    GSPcmData pcm;
    std::string error;
    // The name sends the file to the reader that does not convert, and that reader finds the
    // foreign byte order in the contents. Handing the samples on unswapped would play as noise.
    EXPECT_FALSE(GxSound::GSLoadAudioFileForOpenAL(put("big.wav", aiff), &pcm, &error));
    EXPECT_NE(error.find("big-endian"), std::string::npos) << error;

    ASSERT_TRUE(GxSound::GSLoadAudioFileForOpenAL(put("big.aif", aiff), &pcm, &error)) << error;
    EXPECT_EQ(pcm.format, AL_FORMAT_STEREO16);
    EXPECT_EQ(pcm.frequency, kRate);
    // The converted bytes equal those the little-endian WAV cases expect, so the samples were
    // swapped on the way.
    EXPECT_EQ(std::string(pcm.bytes.begin(), pcm.bytes.end()), sampleBytes(samples));
}

// The cases cover both routes: WAV names with channel counts, sample widths or codings that have
// no OpenAL format here, and converted names whose contents do not fit. A missing file and a
// directory give the same reason.
TEST_F(AudioFileReadersTest, FilesNeitherReaderTakesAreRefusedWithTheirReason)
{
    // Cut to 30 bytes below, this file ends inside its 44-byte header, before any sample.
    const std::string wav16 = wavBytes(sine(1000, 1), 1);
    struct Case {
        std::string path;
        const char* reason;  // part of the error
    } cases[] = {
        {put("three.wav", wavBytes(sine(300, 3), 3)), "3 channels"},
        {putSound("six.flac", host::SoundFileType::Flac16, sine(300, 6), 6), "6 channels"},
        {put("float.wav", wavBytes(sine(300, 1), 1, 32, kRate, 3)), "floating-point"},
        {put("deep.wav", wavBytes(sine(300, 1), 1, 24)), "24-bit"},
        {put("cut.wav", wav16.substr(0, 30)), ""},
        {put("garbage.mp3", "This is a text file, not an MPEG stream at all.\n"), "not a sound file"},
        {put("empty.wav", ""), ""},
        {package + "missing.wav", "no such file"},
        {package, "no such file"},
        {"", "no file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GSPcmData pcm;
        std::string error;
        EXPECT_FALSE(GxSound::GSLoadAudioFileForOpenAL(c.path, &pcm, &error));
        EXPECT_FALSE(error.empty());
        // The reason is matched as a part of the message, so the wording around it may change, but
        // these phrases may not.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The samples start at byte 44, so each cut is written as 44 plus the sample bytes kept. For
// 16-bit stereo a frame is 4 bytes: 7 bytes keep one frame, 4003 keep 4000 bytes, and 3 keep none,
// which still counts as a successful load.
TEST_F(AudioFileReadersTest, AFileEndingInsideAFrameGivesTheWholeFramesThatAreThere)
{
    // OpenAL takes only whole frames: a stray byte would make it refuse
    // the buffer, and the sound would be silent.
    const std::vector<int16_t> mono = sine(1000, 1);
    const std::vector<int16_t> stereo = sine(1000, 2);
    struct Case {
        const char* name;
        std::string file;
        std::string pcm;  // what comes out
    } cases[] = {
        {"cut.wav", wavBytes(mono, 1).substr(0, 44 + 600), sampleBytes(mono).substr(0, 600)},
        {"cut-odd.wav", wavBytes(mono, 1).substr(0, 44 + 601), sampleBytes(mono).substr(0, 600)},
        {"stereo-7.wav", wavBytes(stereo, 2).substr(0, 44 + 7), sampleBytes(stereo).substr(0, 4)},
        {"stereo-3.wav", wavBytes(stereo, 2).substr(0, 44 + 3), ""},
        {"stereo-4003.wav", wavBytes(stereo, 2).substr(0, 44 + 4003), sampleBytes(stereo).substr(0, 4000)},
        {"stereo8.wav", wavBytes(stereo, 2, 8).substr(0, 44 + 1001), wavBytes(stereo, 2, 8).substr(44, 1000)},
        // Its raw data ends with the container's terminator byte.
        {"voice", vocBytes(std::vector<int16_t>(stereo.begin(), stereo.begin() + 400), 2),
         sampleBytes(stereo).substr(0, 800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSPcmData pcm;
        std::string error;
        ASSERT_TRUE(GxSound::GSLoadAudioFileForOpenAL(put(c.name, c.file), &pcm, &error)) << error;
        // The last value, 2, serves both 16-bit mono and 8-bit stereo.
        const int frameBytes = pcm.format == AL_FORMAT_STEREO16 ? 4 : pcm.format == AL_FORMAT_MONO8 ? 1 : 2;
        EXPECT_EQ(pcm.size() % frameBytes, 0) << pcm.size() << " bytes";
        EXPECT_EQ(pcm.size(), static_cast<int>(c.pcm.size()));
        EXPECT_EQ(std::string(pcm.bytes.begin(), pcm.bytes.end()), c.pcm);
    }

    // Read in pieces that end inside frames, a file gives every frame once.
    host::SoundFile file;
    ASSERT_TRUE(file.open(put("pieces.wav", wavBytes(stereo, 2).substr(0, 44 + 4002))));
    std::string read;
    // Seven bytes hold one whole 4-byte frame and part of the next. The reader has to return 4 and
    // begin the next read at the following frame, or the three bytes left over would be lost or
    // repeated. The file's last 2 bytes make no frame and are not returned.
    char buffer[7];
    for (std::int64_t n; (n = file.readBytes(buffer, sizeof buffer)) > 0;) {
        EXPECT_EQ(n, 4);
        read.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(read, sampleBytes(stereo).substr(0, 4000));
}

TEST_F(AudioFileReadersTest, Mp3AndFlacAreDecodedTo16BitAtTheirOwnRate)
{
    const std::vector<int16_t> stereo = sine(22050, 2, 441.0, 0.5, 22050);
    const std::vector<int16_t> mono = sine(4410, 1);

    GSPcmData pcm;
    std::string error;
    ASSERT_TRUE(GxSound::GSLoadAudioFileForOpenAL(putSound("tone.flac", host::SoundFileType::Flac16, mono, 1), &pcm,
                                                  &error))
        << error;
    EXPECT_EQ(pcm.format, AL_FORMAT_MONO16);
    // FLAC is lossless, so the bytes can be compared exactly; the MP3 below can only be measured.
    EXPECT_EQ(std::string(pcm.bytes.begin(), pcm.bytes.end()), sampleBytes(mono));

    ASSERT_TRUE(GxSound::GSLoadAudioFileForOpenAL(putSound("tone.mp3", host::SoundFileType::Mp3, stereo, 2, 22050),
                                                  &pcm, &error))
        << error;
    EXPECT_EQ(pcm.format, AL_FORMAT_STEREO16);
    EXPECT_EQ(pcm.frequency, 22050);
    // A lossy coder keeps the length (give or take its frame padding) and
    // the loudness of the tone.
    const size_t frames = pcm.bytes.size() / 4;
    // One second at 22050 Hz may come out as 20947 to 26354 frames.
    EXPECT_GE(frames, 22050u * 95 / 100);
    EXPECT_LE(frames, 22050u + 2 * 1152 + 2000);
    const int16_t* s = reinterpret_cast<const int16_t*>(pcm.bytes.data());
    double sum = 0.0;
    // Only the middle half is measured, away from the coder's padding at the ends, and only the
    // left sample of each pair.
    for (size_t i = frames / 4; i < frames * 3 / 4; ++i) sum += static_cast<double>(s[2 * i]) * s[2 * i];
    const double level = std::sqrt(sum / static_cast<double>(frames / 2)) / 32767.0;
    // A sine's RMS is its amplitude over the square root of 2, so 0.5 gives about 0.354.
    EXPECT_NEAR(level, 0.5 / std::sqrt(2.0), 0.05);
}

// A relative name becomes a package path only if the file exists there. Otherwise the name comes
// back unchanged, as an absolute one does, so a caller cannot take a changed name for granted.
TEST_F(AudioFileReadersTest, RelativeNamesAreLookedUpInThePackage)
{
    ::mkdir((package + "sounds").c_str(), 0755);
    // The folder has to exist before the file can be written into it.
    const std::string inPackage = put("sounds/click.wav", wavBytes(sine(10, 1), 1));
    struct Case {
        std::string given;
        std::string expected;
    } cases[] = {
        {"sounds/click.wav", inPackage},
        {"/abs/path.wav", "/abs/path.wav"},
        {"", ""},
        {"sounds/none.wav", "sounds/none.wav"},
    };
    for (const Case& c : cases) EXPECT_EQ(GxSound::GSUtilities::fullPathFromRelativePath(c.given), c.expected) << c.given;
}

}  // namespace audio_file_readers_test
