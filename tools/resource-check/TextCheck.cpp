// The "texts" check: the interface texts' source holds every text number,
// each used text in all seven languages, in a well-formed file.
#include "tools/resource-check/Check.h"
#include "tools/texts/TextSource.h"

namespace {

const char* const kTextSource = "texts/interface.txt";

void checkTexts(const rescheck::Inputs& inputs, rescheck::Problems& problems)
{
    std::vector<texts::Problem> found;
    texts::readFile(inputs.sources + "/" + kTextSource, found);
    for (const texts::Problem& problem : found) {
        std::string line = kTextSource;
        if (problem.line > 0)
            line += ":" + std::to_string(problem.line);
        problems.add(line + ": " + problem.message);
    }
}

const bool textsRegistered = rescheck::registerCheck("texts", checkTexts);

}  // namespace
