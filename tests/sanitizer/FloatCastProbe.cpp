// Converts a float far outside int's range to int. The sanitizer build must
// stop here with a report ("outside the range of representable values"); a
// build that lets it pass would also let such casts in the engine pass.
#include <cstdio>

int main()
{
    volatile float huge = 1e20f;
    const int converted = static_cast<int>(huge);
    std::printf("converted without a report: %d\n", converted);
    return 0;
}
