// Deterministic mutations of parser input for tests that replay a fuzz
// harness: a few edits per copy, each one of the first `kinds` of
// { a random byte, a cut, a repeat of a stretch, a 0xFF byte }.
#pragma once

#include <random>
#include <string>

namespace gxtest {

inline std::string mutated(const std::string& seed, std::mt19937& random, int maxEdits, int kinds)
{
    std::string input = seed;
    const int edits = 1 + static_cast<int>(random() % static_cast<unsigned>(maxEdits));
    for (int e = 0; e < edits && !input.empty(); ++e) {
        const size_t at = random() % input.size();
        switch (random() % static_cast<unsigned>(kinds)) {
        case 0:
            input[at] = static_cast<char>(random());
            break;
        case 1:
            input.resize(at);
            break;
        case 2:
            input.insert(at, input.substr(at, random() % 64));
            break;
        default:
            input[at] = static_cast<char>(0xFF);
            break;
        }
    }
    return input;
}

}  // namespace gxtest
