/*
 * Turns the quiz's text files into checked questions and into the property list of a language's
 * bank. readBank picks a language's files, fills gaps with the reference language's, and hands
 * each to parseQuestions or parseInterviews; both let parseBlocks split the text into "[id]"
 * blocks and then check the fields. Problems are appended to the caller's list rather than thrown,
 * and a faulty entry is left out while reading goes on, so one run can report many.
 * bankPropertyList relies on these checks and makes none of its own.
 */
#include "tools/quiz/QuizSource.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/texts/TextSource.h"

namespace quiz {

// A category's number is its place here plus one, and bankPropertyList looks up the category's
// name by that number, so the order must agree with that of the categoryNames it is given.
const char* const kCategoryKeys[kCategoryCount] = {"grammar", "general",  "uikit", "ios",   "practice",
                                                   "data",    "thread",   "network", "media", "security"};
const char* const kReferenceLanguage = "en";
const char* const kInterviewLanguage = "cn";

// Numbers start at 1, so "uikit" gives 3; that leaves 0 to mean an unknown key.
int categoryNumber(const std::string& key)
{
    for (int i = 0; i < kCategoryCount; ++i) {
        if (key == kCategoryKeys[i])
            return i + 1;
    }
    return 0;
}

std::string describe(const Problem& problem)
{
    if (problem.where.line > 0)
        return problem.where.file + ":" + std::to_string(problem.where.line) + ": " + problem.message;
    return problem.where.file + ": " + problem.message;
}

// "cn" gives quiz.plist, "en" gives quiz-en.plist.
std::string bankFileName(const std::string& language)
{
    return language == kInterviewLanguage ? "quiz.plist" : "quiz-" + language + ".plist";
}

// {1, 3} becomes "1,3", in the order given and without spaces.
std::string rightText(const std::vector<int>& right)
{
    std::string out;
    for (int n : right) {
        if (!out.empty())
            out += ',';
        out += std::to_string(n);
    }
    return out;
}

namespace {

// Strips spaces and tabs only; parseBlocks removes a carriage return itself before calling this.
std::string trim(const std::string& s)
{
    const size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// "ios, data" gives "ios" and "data". An empty item between two commas is kept, so that
// parseQuestions reports it as an unknown category or a wrong answer number.
std::vector<std::string> splitList(const std::string& value)
{
    std::vector<std::string> items;
    std::istringstream in(value);
    std::string item;
    while (std::getline(in, item, ','))
        items.push_back(trim(item));
    return items;
}

bool validId(const std::string& id)
{
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// One "[id]" block: its fields by key, with their lines. A damaged block
// holds a line that was reported; it yields no entry and no further problem.
struct Block {
    std::string id;
    // Counted from 1. parseBlocks stores it negated to mark a block whose header was malformed.
    int line = 0;
    std::map<std::string, std::pair<std::string, int>> fields;  // key -> (value, line)
    bool damaged = false;
};

// Splits a file into blocks; reports lines of no known form. `keys` are the
// keys a block may hold.
std::vector<Block> parseBlocks(const std::string& contents, const std::string& file,
                               const std::set<std::string>& keys, std::vector<Problem>& problems)
{
    std::vector<Block> blocks;
    // Reports a line and spoils the block it stands in, which is then dropped at the end. Before
    // the first header there is no block to spoil.
    auto problem = [&](int line, const std::string& message) {
        problems.push_back({{file, line}, message});
        if (!blocks.empty())
            blocks.back().damaged = true;
    };
    std::istringstream in(contents);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // getline leaves the "\r" of a Windows line ending in place, and trim would not remove it.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        if (!texts::validUtf8(raw)) {
            // Under a malformed header the line is skipped silently, like that block's other
            // lines.
            if (blocks.empty() || blocks.back().line >= 0)
                problem(line, "the line is not UTF-8");
            continue;
        }
        const std::string text = trim(raw);
        if (text.empty() || text[0] == '#')
            continue;
        if (text[0] == '[') {
            // A header without its closing bracket becomes an empty id, which validId refuses just
            // as it does "[]".
            const std::string id = text.back() == ']' ? text.substr(1, text.size() - 2) : "";
            if (!validId(id)) {
                // Reported directly and not through the problem lambda, which would also spoil the
                // block before this header.
                problems.push_back({{file, line}, "a header is \"[id]\", the id made of a-z, 0-9 and \"-\""});
                blocks.push_back({});  // its fields belong to no entry
                blocks.back().line = -line;
                continue;
            }
            blocks.push_back({id, line, {}});
            continue;
        }
        if (!blocks.empty() && blocks.back().line < 0)
            continue;
        // Only the first "=" separates, so a value may contain others: "question = a = b" has the
        // value "a = b".
        const size_t equals = text.find('=');
        if (equals == std::string::npos) {
            problem(line, "a line is a header \"[id]\", \"key = value\", a comment or blank");
            continue;
        }
        if (blocks.empty()) {
            problem(line, "a field before the first header \"[id]\"");
            continue;
        }
        Block& block = blocks.back();
        const std::string key = trim(text.substr(0, equals));
        if (!keys.count(key)) {
            std::string known;
            for (const std::string& k : keys)
                known += (known.empty() ? "" : ", ") + k;
            problem(line, "unknown key \"" + key + "\" (keys: " + known + ")");
            continue;
        }
        std::string value;
        std::string why;
        // The raw text is trimmed before it is unescaped, so blanks that an escape produces at
        // either end are not cut off.
        if (!texts::unescape(trim(text.substr(equals + 1)), value, why)) {
            problem(line, why);
            continue;
        }
        if (value.empty()) {
            problem(line, "\"" + key + "\" is empty");
            continue;
        }
        // emplace keeps the first value, but the repeated key spoils the block, so neither value
        // is used.
        if (!block.fields.emplace(key, std::make_pair(value, line)).second)
            problem(line, "\"" + key + "\" is given twice in [" + block.id + "]");
    }
    // Callers get only blocks whose lines were all accepted. Otherwise a rejected "right" line
    // would be reported a second time as a missing field.
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.line < 0 || b.damaged; }),
                 blocks.end());
    return blocks;
}

const char* const kOptionKeys[kOptionCount] = {"1", "2", "3", "4"};

// Puts the problems found in one file, from `first` on, in line order.
void sortByLine(std::vector<Problem>& problems, size_t first)
{
    std::stable_sort(problems.begin() + long(first), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.where.line < b.where.line; });
}

}  // namespace

std::vector<Question> parseQuestions(const std::string& contents, const std::string& file,
                                     std::vector<Problem>& problems)
{
    const std::set<std::string> keys = {"category", "question", "1", "2", "3", "4", "right"};
    const size_t first = problems.size();
    std::vector<Question> questions;
    for (const Block& block : parseBlocks(contents, file, keys, problems)) {
        auto problem = [&](int line, const std::string& message) {
            problems.push_back({{file, line}, "[" + block.id + "] " + message});
        };
        auto field = [&](const char* key) -> const std::pair<std::string, int>* {
            const auto it = block.fields.find(key);
            return it == block.fields.end() ? nullptr : &it->second;
        };
        Question q;
        q.id = block.id;
        q.where = {file, block.line};
        bool complete = true;
        // Options 3 and 4 may be missing. The loop does not stop at the first gap, so each missing
        // field is reported.
        for (const char* key : {"category", "question", "1", "2", "right"}) {
            if (!field(key)) {
                problem(block.line, "has no \"" + std::string(key) + "\"");
                complete = false;
            }
        }
        // From here on the required fields are dereferenced without a null check, so an incomplete
        // block must not get past this point.
        if (!complete)
            continue;
        q.text = field("question")->first;
        for (int i = 0; i < kOptionCount; ++i) {
            if (const auto* option = field(kOptionKeys[i])) {
                if (option->first == "0") {
                    problem(option->second, "option " + std::to_string(i + 1) +
                                                " is \"0\", which the application shows as no option");
                    complete = false;
                }
                // Stored even when it was refused as "0", so that a right answer naming this
                // option is not reported as naming a missing one.
                q.options[size_t(i)] = option->first;
            }
        }
        const int categoryLine = field("category")->second;
        for (const std::string& key : splitList(field("category")->first)) {
            const int n = categoryNumber(key);
            if (n == 0) {
                std::string known;
                for (const char* k : kCategoryKeys)
                    known += (known.empty() ? "" : ", ") + std::string(k);
                problem(categoryLine, "unknown category \"" + key + "\" (categories: " + known + ")");
                complete = false;
            } else if (std::find(q.categories.begin(), q.categories.end(), n) != q.categories.end()) {
                problem(categoryLine, "category \"" + key + "\" is given twice");
                complete = false;
            } else {
                q.categories.push_back(n);
            }
        }
        const int rightLine = field("right")->second;
        for (const std::string& item : splitList(field("right")->first)) {
            // "12" fails on its length and "5" on its range, so n - 1 below is a valid index of
            // the options. The options must be filled before this loop, as an empty one means the
            // question lacks it.
            const bool digit = item.size() == 1 && item[0] >= '1' && item[0] <= '4';
            const int n = digit ? item[0] - '0' : 0;
            if (!digit) {
                problem(rightLine, "the right answer \"" + item + "\" is not an option number 1 to 4");
                complete = false;
            } else if (q.options[size_t(n - 1)].empty()) {
                problem(rightLine, "the right answer " + item + " names an option the question does not have");
                complete = false;
            } else if (std::find(q.right.begin(), q.right.end(), n) != q.right.end()) {
                problem(rightLine, "the right answer " + item + " is given twice");
                complete = false;
            } else {
                q.right.push_back(n);
            }
        }
        // Checks after the required fields only clear the flag, so one question can report several
        // problems before it is dropped here.
        if (complete)
            questions.push_back(std::move(q));
    }
    sortByLine(problems, first);
    return questions;
}

std::vector<InterviewQuestion> parseInterviews(const std::string& contents, const std::string& file,
                                               std::vector<Problem>& problems)
{
    const size_t first = problems.size();
    std::vector<InterviewQuestion> entries;
    // An interview question has no category or options, so a field such as "right" is an unknown
    // key here and spoils its block.
    for (const Block& block : parseBlocks(contents, file, {"question", "answer"}, problems)) {
        const auto question = block.fields.find("question");
        const auto answer = block.fields.find("answer");
        if (question == block.fields.end() || answer == block.fields.end()) {
            problems.push_back({{file, block.line},
                                "[" + block.id + "] has no \"" +
                                    (question == block.fields.end() ? "question" : "answer") + "\""});
            continue;
        }
        entries.push_back({block.id, {file, block.line}, question->second.first, answer->second.first});
    }
    sortByLine(problems, first);
    return entries;
}

namespace {

bool readFile(const std::filesystem::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    // An empty file counts as read: inserting no characters sets the fail bit of s, not of in, and
    // the contents are then empty.
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

// The names of the ".txt" files of a folder.
std::set<std::string> textFiles(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty set in place of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            names.insert(entry.path().filename().string());
    }
    return names;
}

// 1 to 3 for "interview-1.txt" to "interview-3.txt", -1 for another
// "interview-" file, 0 for a question file.
int interviewSet(const std::string& name)
{
    // rfind with position 0 looks only at the start of the name, so this is a prefix test.
    if (name.rfind("interview-", 0) != 0)
        return 0;
    for (int s = 1; s <= kInterviewSetCount; ++s) {
        if (name == "interview-" + std::to_string(s) + ".txt")
            return s;
    }
    return -1;
}

}  // namespace

// Builds a bank from resources/quiz/<language>. A missing folder is one problem and an empty bank;
// a file that cannot be read is reported and the others are still taken.
Bank readBank(const std::string& resources, const std::string& language, std::vector<Problem>& problems)
{
    Bank bank;
    const std::filesystem::path root = std::filesystem::path(resources) / "quiz";
    const std::string folderName = "quiz/" + language;
    if (!std::filesystem::is_directory(root / language)) {
        problems.push_back({{folderName, 0}, "the language's folder is missing"});
        return bank;
    }
    std::set<std::string> names = textFiles(root / language);
    // Copied before the reference language's names join the set; it tells below which folder a
    // file is read from.
    const std::set<std::string> own = names;
    // The fallback goes by whole files: a language's own file replaces the reference file of the
    // same name entirely, and single questions are not merged. Interview files are never borrowed.
    for (const std::string& name : textFiles(root / kReferenceLanguage)) {
        if (interviewSet(name) == 0)
            names.insert(name);
    }
    // Where each question id was first used, across all the files of the bank.
    std::map<std::string, Where> ids;
    for (const std::string& name : names) {
        const std::string from = own.count(name) ? language : kReferenceLanguage;
        const std::string file = "quiz/" + from + "/" + name;
        std::string contents;
        if (!readFile(root / from / name, contents)) {
            problems.push_back({{file, 0}, "cannot be read"});
            continue;
        }
        const int set = interviewSet(name);
        if (set < 0) {
            problems.push_back({{file, 0}, "the interview sets are interview-1.txt to interview-" +
                                               std::to_string(kInterviewSetCount) + ".txt"});
        } else if (set > 0 && language != kInterviewLanguage) {
            problems.push_back({{file, 0}, std::string("interview sets belong to the ") + kInterviewLanguage +
                                               " bank only"});
        } else if (set > 0) {
            bank.interviews[size_t(set - 1)] = parseInterviews(contents, file, problems);
        } else {
            for (Question& q : parseQuestions(contents, file, problems)) {
                // The set hands out names in sorted order, so of two questions with one id the one
                // in the earlier file, or higher up in the same file, stays. On a clash emplace
                // leaves the map alone and `it` points to that first use, which the message names.
                const auto [it, inserted] = ids.emplace(q.id, q.where);
                if (!inserted) {
                    problems.push_back({q.where, "the id [" + q.id + "] is already used at " + it->second.file + ":" +
                                                     std::to_string(it->second.line)});
                    continue;
                }
                bank.questions.push_back(std::move(q));
            }
        }
    }
    return bank;
}

namespace {

using host::PlistNode;

// A dictionary holds its keys and values in two parallel lists; both must grow together, or later
// values would belong to the wrong keys.
void add(PlistNode& dict, const std::string& key, PlistNode value)
{
    dict.keys.push_back(key);
    dict.children.push_back(std::move(value));
}

PlistNode strings(const std::vector<std::string>& items)
{
    PlistNode array = PlistNode::makeArray();
    for (const std::string& item : items)
        array.children.push_back(PlistNode::makeString(item));
    return array;
}

}  // namespace

// Expects category numbers from 1 to kCategoryCount, as parseQuestions makes them; another number
// would index outside categoryNames.
PlistNode bankPropertyList(const Bank& bank, const std::array<std::string, kCategoryCount>& categoryNames,
                           bool interviews)
{
    PlistNode questions = PlistNode::makeArray();
    for (const Question& q : bank.questions) {
        PlistNode entry = PlistNode::makeDictionary();
        add(entry, "question", PlistNode::makeString(q.text));
        std::vector<std::string> answers;
        // Each question gets kOptionCount answers, so that the numbers in "right" keep their
        // meaning. A missing option is written as "0", which is why parseQuestions refuses that
        // text as a real option: {"Yes", "No", "", ""} becomes "Yes", "No", "0", "0".
        for (const std::string& option : q.options)
            answers.push_back(option.empty() ? "0" : option);
        add(entry, "answers", strings(answers));
        add(entry, "right", PlistNode::makeString(rightText(q.right)));
        std::vector<std::string> tags;
        for (int category : q.categories)
            tags.push_back(categoryNames[size_t(category - 1)]);
        add(entry, "tags", strings(tags));
        questions.children.push_back(std::move(entry));
    }
    PlistNode root = PlistNode::makeDictionary();
    add(root, "quiz", std::move(questions));
    if (interviews) {
        // Each set gets its key, numbered from 1, even when it has no entries; the value is then
        // an empty array.
        for (int set = 0; set < kInterviewSetCount; ++set) {
            PlistNode entries = PlistNode::makeArray();
            for (const InterviewQuestion& iv : bank.interviews[size_t(set)]) {
                PlistNode entry = PlistNode::makeDictionary();
                add(entry, "question", PlistNode::makeString(iv.question));
                add(entry, "answer", PlistNode::makeString(iv.answer));
                entries.children.push_back(std::move(entry));
            }
            add(root, "mianShiTi" + std::to_string(set + 1), std::move(entries));
        }
    }
    return root;
}

}  // namespace quiz
