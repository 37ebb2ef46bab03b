// The question banks' source (resources/quiz, described in its README.md):
// one folder per interface language, each holding question files and, in
// the Chinese folder, the three interview sets. A question is a block
// "[id]" of "key = value" lines. Read by the generator that writes the
// banks into the package and by the resource check.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/PropertyList.h"

namespace quiz {

// The practice categories in menu order; a question names its categories by
// these keys, the banks tag it with the category names of their language.
constexpr int kCategoryCount = 10;
extern const char* const kCategoryKeys[kCategoryCount];
// 1-based category number of a key, or 0.
int categoryNumber(const std::string& key);

constexpr int kOptionCount = 4;
constexpr int kInterviewSetCount = 3;
// The language whose question files stand in for those another language lacks.
extern const char* const kReferenceLanguage;
// The language whose bank holds the interview sets.
extern const char* const kInterviewLanguage;

// A place in the source: a file named relative to the resources folder
// ("quiz/en/01-grammar.txt") and a 1-based line (0 for the file as a whole).
struct Where {
    std::string file;
    int line = 0;
};

struct Question {
    std::string id;
    Where where;                                 // the block's header
    std::vector<int> categories;                 // 1-based category numbers
    std::string text;                            // escapes resolved
    std::array<std::string, kOptionCount> options;  // empty: no such option
    std::vector<int> right;                      // 1-based option numbers, as written
};

struct InterviewQuestion {
    std::string id;
    Where where;
    std::string question;
    std::string answer;
};

struct Bank {
    std::vector<Question> questions;  // in bank order
    std::array<std::vector<InterviewQuestion>, kInterviewSetCount> interviews;
};

struct Problem {
    Where where;
    std::string message;
};

// "file:line: message" (or "file: message").
std::string describe(const Problem& problem);

// Parses the contents of one question file. Problems of form (a line that
// is neither a header, a field, a comment nor blank; an unknown or repeated
// key; a missing field; a right number that names no option; an option
// written "0"; a bad escape; bytes that are not UTF-8) are added to
// `problems`; the rest of the file is still read.
std::vector<Question> parseQuestions(const std::string& contents, const std::string& file,
                                     std::vector<Problem>& problems);
// The same for an interview set's file.
std::vector<InterviewQuestion> parseInterviews(const std::string& contents, const std::string& file,
                                               std::vector<Problem>& problems);

// Reads the bank of a language from <resources>/quiz/<language>: its ".txt"
// files in the byte order of their names, where a question file that the
// reference language has and this language lacks is read from the reference
// language's folder (the questions wait there for their translation);
// "interview-1.txt" to "interview-3.txt" are the interview sets, in the
// interview language's folder only. Adds a problem for a missing folder,
// an unreadable file, a question id used twice and every problem of form.
Bank readBank(const std::string& resources, const std::string& language, std::vector<Problem>& problems);

// The bank's file in the package: "quiz.plist" for the interview language,
// else "quiz-<language>.plist".
std::string bankFileName(const std::string& language);

// The bank's "right" text: the right numbers joined by ",".
std::string rightText(const std::vector<int>& right);

// The bank as the application reads it: "quiz", the questions, each tagged
// with the names of its categories (categoryNames[0] names category 1), and
// with `interviews` the sets "mianShiTi1" to "mianShiTi3".
host::PlistNode bankPropertyList(const Bank& bank, const std::array<std::string, kCategoryCount>& categoryNames,
                                 bool interviews);

}  // namespace quiz
