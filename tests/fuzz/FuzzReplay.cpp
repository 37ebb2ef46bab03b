// Runs a libFuzzer harness without libFuzzer, so that the ordinary sanitizer
// build exercises every harness: each file of the corpus folders (or single
// files) named on the command line runs once, and then, until the time given
// with -max_total_time=S has passed (0 by default; unlike libFuzzer, the
// driver takes fractions of a second), mutated copies of them
// run: bytes flipped, set to edge values, inserted, removed, repeated, cut
// off and spliced from other inputs. The same -seed=N gives the same inputs.
// -runs=N stops after N mutated inputs; -close_fd_mask=1 sends the
// harness's standard output (the engine's log) to /dev/null. Other
// "-name=value" options of libFuzzer are accepted and ignored, so one command
// line serves both.
//
// A fault ends the program through the sanitizers or an abort; the input that
// ran is then written to "<prefix>crash-input" (-artifact_prefix=, the
// working folder by default) so that it can be replayed alone. Otherwise the
// driver prints what it ran and exits with 0 (1 when it was given no input
// at all).
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
// Present when a sanitizer runtime is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

// The largest input a mutation makes.
constexpr size_t kMaxInput = 1 << 20;

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input running now, and where it goes when the program dies of it.
const Bytes* g_running = nullptr;
std::string g_artifact = "crash-input";

void saveRunningInput()
{
    if (g_running == nullptr)
        return;
    const Bytes* input = g_running;
    g_running = nullptr;
    if (std::FILE* file = std::fopen(g_artifact.c_str(), "wb")) {
        std::fwrite(input->data(), 1, input->size(), file);
        std::fclose(file);
        std::fprintf(stderr, "fuzz: the failing input (%zu bytes) is in %s\n", input->size(), g_artifact.c_str());
    }
}

void onFatalSignal(int signal)
{
    saveRunningInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void run(const Bytes& input)
{
    g_running = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    g_running = nullptr;
}

bool option(const char* arg, const char* name, long* value)
{
    const size_t length = std::strlen(name);
    if (std::strncmp(arg, name, length) != 0)
        return false;
    *value = std::strtol(arg + length, nullptr, 10);
    return true;
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : _random(seed) {}

    // A copy of one seed with one to four changes.
    Bytes mutate(const std::vector<Bytes>& seeds)
    {
        Bytes data = seeds[below(seeds.size())];
        const size_t changes = 1 + below(4);
        for (size_t i = 0; i < changes; ++i)
            change(data, seeds);
        if (data.size() > kMaxInput)
            data.resize(kMaxInput);
        return data;
    }

private:
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(_random() % n); }

    void change(Bytes& data, const std::vector<Bytes>& seeds)
    {
        static const uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40, '0', '9', '<', '>', '"', '/'};
        switch (below(data.empty() ? 2 : 9)) {
        case 0: {  // insert a few bytes
            const size_t at = below(data.size() + 1);
            const size_t count = 1 + below(8);
            for (size_t i = 0; i < count; ++i)
                data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(_random()));
            break;
        }
        case 1: {  // splice in a piece of another input
            const Bytes& other = seeds[below(seeds.size())];
            if (other.empty())
                break;
            const size_t from = below(other.size());
            const size_t count = 1 + below(std::min<size_t>(other.size() - from, 256));
            const size_t at = below(data.size() + 1);
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                        other.begin() + static_cast<std::ptrdiff_t>(from + count));
            break;
        }
        case 2:  // flip a bit
            data[below(data.size())] ^= static_cast<uint8_t>(1u << below(8));
            break;
        case 3:  // an edge value
            data[below(data.size())] = kEdges[below(sizeof kEdges)];
            break;
        case 4:  // a random byte
            data[below(data.size())] = static_cast<uint8_t>(_random());
            break;
        case 5: {  // a large or small number in 2, 4 or 8 bytes
            const size_t width = size_t{2} << below(3);
            if (data.size() < width)
                break;
            const size_t at = below(data.size() - width + 1);
            const uint8_t fill = below(2) ? 0xFF : 0x00;
            std::memset(&data[at], fill, width);
            data[at + (below(2) ? 0 : width - 1)] ^= 0x80;
            break;
        }
        case 6: {  // remove a range
            const size_t at = below(data.size());
            const size_t count = 1 + below(std::min<size_t>(data.size() - at, 64));
            data.erase(data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + count));
            break;
        }
        case 7: {  // repeat a range
            const size_t at = below(data.size());
            const size_t count = 1 + below(std::min<size_t>(data.size() - at, 64));
            const Bytes piece(data.begin() + static_cast<std::ptrdiff_t>(at),
                              data.begin() + static_cast<std::ptrdiff_t>(at + count));
            const size_t times = 1 + below(16);
            for (size_t i = 0; i < times; ++i)
                data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
            break;
        }
        default:  // cut the end off
            data.resize(below(data.size()));
            break;
        }
    }

    std::mt19937 _random;
};

}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    double seconds = 0;
    long seed = 1;
    long runs = -1;
    std::vector<Bytes> inputs;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        long value = 0;
        if (std::strncmp(arg, "-max_total_time=", 16) == 0) {
            seconds = std::strtod(arg + 16, nullptr);
        } else if (option(arg, "-seed=", &value)) {
            seed = value;
        } else if (option(arg, "-runs=", &value)) {
            runs = value;
        } else if (option(arg, "-close_fd_mask=", &value)) {
            if ((value & 1) != 0) {
                std::fflush(stdout);
                const int null = ::open("/dev/null", O_WRONLY);
                if (null >= 0) {
                    ::dup2(null, STDOUT_FILENO);
                    ::close(null);
                }
            }
        } else if (std::strncmp(arg, "-artifact_prefix=", 17) == 0) {
            g_artifact = std::string(arg + 17) + "crash-input";
        } else if (arg[0] == '-') {
            // another libFuzzer option
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    inputs.push_back(readFile(entry.path()));
        } else if (std::filesystem::is_regular_file(arg)) {
            inputs.push_back(readFile(arg));
        } else {
            std::fprintf(stderr, "%s: no corpus at %s\n", argv[0], arg);
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs; name a corpus folder or files\n", argv[0]);
        return 1;
    }

    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(saveRunningInput);
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, onFatalSignal);

    for (const Bytes& input : inputs)
        run(input);

    Mutator mutator(static_cast<unsigned>(seed));
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    long mutated = 0;
    while ((runs < 0 || mutated < runs) && (runs >= 0 || std::chrono::steady_clock::now() < deadline)) {
        const Bytes input = mutator.mutate(inputs);
        run(input);
        ++mutated;
    }
    std::fprintf(stderr, "%s: %zu inputs replayed, %ld mutated inputs run\n", argv[0], inputs.size(), mutated);
    return 0;
}
