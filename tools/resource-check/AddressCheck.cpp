#include "tools/resource-check/AddressCheck.h"

#include <algorithm>
#include <utility>

#include "foundation/StringUtils.h"
#include "ios/HostTexts.h"
#include "tools/artgen/Texts.h"
#include "tools/quiz/QuizSource.h"
#include "tools/resource-check/Check.h"
#include "tools/resource-check/CourseSources.h"
#include "tools/texts/TextSource.h"

namespace rescheck {
namespace {

struct Rules {
    const char* language;
    const char* informal;                     // the form the texts use
    std::vector<const char*> anywhere;        // formal words wherever they stand, in lower case
    std::vector<const char*> asWritten;       // formal words wherever they stand, as written
    std::vector<const char*> midSentence;     // formal words, as written, where no sentence starts
    std::vector<const char*> openingCommand;  // formal commands, as written, where a sentence starts
    std::vector<const char*> nounCommand;     // the same, that are nouns too: counted before a determiner
    std::vector<const char*> determiners;     // words that follow a command, not a noun, in lower case
    std::vector<const char*> relatives;       // words between a subjunctive and its repetition, in lower case
    const char* ending;                       // a formal ending of verbs, in lower case ("" for none)
    std::vector<const char*> allowed;         // phrases whose words are not counted
};

const Rules kRules[] = {
    {"fr",
     "tu",
     {"vous", "votre", "vos", "vôtre", "vôtres"},
     {},
     {},
     {},
     {},
     {},
     {},
     "ez",
     {"rendez-vous", "chez", "assez"}},
    {"de", "du", {}, {"Ihnen"}, {"Sie", "Ihr", "Ihre", "Ihren", "Ihrem", "Ihrer", "Ihres"}, {}, {}, {}, {}, "", {}},
    // A formal command repeated after a relative word is a subjunctive
    // ("Cambie quien cambie", "Pase lo que pase"), not a command. "Toque",
    // "Arrastre" and "Cierre" are also nouns ("Toque largo", "Cierre de
    // sesión"): they count before an article or a demonstrative ("Toque el
    // botón").
    {"es",
     "tú",
     {"usted", "ustedes"},
     {"Ud", "Uds", "Vd", "Vds"},
     {},
     {"Pulse",     "Seleccione", "Haga",    "Escriba", "Abra",   "Elija",   "Introduzca", "Añada",  "Mantenga",
      "Compruebe", "Guarde",     "Ejecute", "Cambie",  "Escoja", "Ingrese", "Complete",   "Domine", "Aprenda",
      "Califique", "Inténtelo",  "Vuelva",  "Observe", "Fíjese", "Utilice", "Marque",     "Active", "Desactive"},
     {"Toque", "Arrastre", "Cierre"},
     {"el", "la", "los", "las", "un", "una", "unos", "unas", "este", "esta", "estos", "estas", "ese", "esa", "esos",
      "esas", "cualquier"},
     {"quien", "quienes", "que", "como", "donde", "adonde", "cuando", "cuanto", "cuanta", "cuantos", "cuantas"},
     "",
     {}},
};

// Letters of the Latin scripts these languages use.
bool isLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// Signs that may stand between a sentence's end and its first word: quotes,
// brackets, dashes and list marks.
bool isOpening(char32_t c)
{
    static const std::u32string signs =
        U"\"'([*-\u00BF\u00A1\u201E\u201C\u201D\u00AB\u00BB\u2018\u2019\u201A\u2013\u2014\u2022";
    return signs.find(c) != std::u32string::npos;
}

bool endsSentence(char32_t c)
{
    return c == '.' || c == '!' || c == '?' || c == ':' || c == 0x2026 || c == '\n';
}

// Lower case for the letters of these languages (ASCII and Latin-1
// capitals, and the French "Œ").
char32_t lower(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    return c == 0x152 ? 0x153 : c;
}

std::u32string decoded(const char* text)
{
    std::u32string out;
    gx::StringUtils::UTF8ToUTF32(text, out);
    return out;
}

std::u32string lowered(std::u32string text)
{
    std::transform(text.begin(), text.end(), text.begin(), lower);
    return text;
}

std::string encoded(const std::u32string& text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool listed(const std::vector<const char*>& words, const std::u32string& word)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return decoded(w) == word; });
}

// True when the word at `start` opens a sentence: nothing but spaces and
// opening signs between it and the start of the text or a sentence's end.
bool opensSentence(const std::u32string& text, size_t start)
{
    for (size_t i = start; i > 0; --i) {
        const char32_t c = text[i - 1];
        if (endsSentence(c))
            return true;
        if (!gx::StringUtils::isUnicodeSpace(c) && !isOpening(c))
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> formalAddress(const std::string& language, const std::string& text)
{
    std::vector<std::string> found;
    const auto rules =
        std::find_if(std::begin(kRules), std::end(kRules), [&](const Rules& r) { return language == r.language; });
    std::u32string chars;
    if (rules == std::end(kRules) || !gx::StringUtils::UTF8ToUTF32(text, chars))
        return found;
    // The stretches of the allowed phrases.
    const std::u32string lowerText = lowered(chars);
    std::vector<bool> allowed(chars.size(), false);
    for (const char* phrase : rules->allowed) {
        const std::u32string p = decoded(phrase);
        for (size_t at = lowerText.find(p); at != std::u32string::npos; at = lowerText.find(p, at + 1))
            std::fill(allowed.begin() + long(at), allowed.begin() + long(at + p.size()), true);
    }
    // The words, as [start, end) stretches.
    std::vector<std::pair<size_t, size_t>> words;
    for (size_t i = 0; i < chars.size();) {
        if (!isLetter(chars[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < chars.size() && isLetter(chars[end]))
            ++end;
        words.emplace_back(i, end);
        i = end;
    }
    const auto lowerWord = [&](size_t w) { return lowerText.substr(words[w].first, words[w].second - words[w].first); };
    const std::u32string ending = decoded(rules->ending);
    for (size_t w = 0; w < words.size(); ++w) {
        const size_t start = words[w].first;
        const std::u32string word = chars.substr(start, words[w].second - start);
        const std::u32string lowerCase = lowerWord(w);
        const bool opening = opensSentence(chars, start);
        // A command, unless a relative word and the same verb follow it
        // within three words.
        bool relative = false;
        bool repeated = false;
        for (size_t n = w + 1; n < words.size() && n <= w + 3 && !repeated; ++n) {
            repeated = relative && lowerWord(n) == lowerCase;
            relative = relative || listed(rules->relatives, lowerWord(n));
        }
        const bool command =
            opening && !repeated &&
            (listed(rules->openingCommand, word) || (listed(rules->nounCommand, word) && w + 1 < words.size() &&
                                                     listed(rules->determiners, lowerWord(w + 1))));
        const bool formal = listed(rules->anywhere, lowerCase) || listed(rules->asWritten, word) ||
                            (!opening && listed(rules->midSentence, word)) || command ||
                            (!ending.empty() && lowerCase.size() > ending.size() + 1 &&
                             lowerCase.compare(lowerCase.size() - ending.size(), ending.size(), ending) == 0);
        if (formal && !allowed[start])
            found.push_back(encoded(word));
    }
    return found;
}

namespace {

// The texts that keep the wording they were first written in, formal address
// and all, in French, German and Spanish: exempt from the check in exactly
// this wording, so that a text of the same number or name written anew still
// speaks as the others do.
struct FirstWording {
    const char* which;  // "text <number>" of the interface texts, or a host text's name
    const char* language;
    const char* text;
};

const FirstWording kFirstWordings[] = {
    {"text 36", "fr", "Téléchargement..."},
    {"text 36", "de", "Wird heruntergeladen..."},
    {"text 36", "es", "Descargando..."},
    {"text 37", "fr", "Erreur réseau"},
    {"text 37", "de", "Netzwerkfehler"},
    {"text 37", "es", "Error de red"},
    {"text 38", "fr", "Veuillez réessayer ~"},
    {"text 38", "de", "Bitte versuchen Sie es erneut~"},
    {"text 38", "es", "Inténtalo de nuevo~"},
    {"text 72", "fr", "Veuillez sélectionner votre langue\u00A0:"},
    {"text 72", "de", "Bitte wählen Sie Ihre Sprache:"},
    {"text 72", "es", "Seleccione su idioma:"},
    {"review prompt title", "fr", "Toutes nos félicitations!"},
    {"review prompt title", "de", "Glückwunsch!"},
    {"review prompt title", "es", "Felicidades"},
    {"review prompt message", "fr",
     "Vous avez terminé tous les cours\u00A0! Veuillez évaluer l'application pour l'améliorer."},
    {"review prompt message", "de",
     "Sie haben alle Kurse abgeschlossen! Bitte bewerten Sie die App, um sie zu verbessern."},
    {"review prompt message", "es", "¡Has completado todos los cursos! Califique la aplicación para mejorarla."},
    {"review prompt rate button", "fr", "Évaluez-le"},
    {"review prompt rate button", "de", "Bewerte es"},
    {"review prompt rate button", "es", "Puntúalo"},
    {"review prompt other button", "fr", "Non"},
    {"review prompt other button", "de", "NEIN"},
    {"review prompt other button", "es", "No"},
};

bool keepsFirstWording(const std::string& which, const std::string& language, const std::string& text)
{
    return std::any_of(std::begin(kFirstWordings), std::end(kFirstWordings), [&](const FirstWording& w) {
        return which == w.which && language == w.language && text == w.text;
    });
}

const Rules* rulesFor(const std::string& language)
{
    for (const Rules& r : kRules) {
        if (language == r.language)
            return &r;
    }
    return nullptr;
}

// One problem for a text that addresses the learner formally.
void checkText(const std::string& where, const std::string& language, const std::string& text, Problems& problems)
{
    const std::vector<std::string> words = formalAddress(language, text);
    if (words.empty())
        return;
    std::string list;
    for (const std::string& w : words)
        list += (list.empty() ? "" : ", ") + inQuotes(w);
    problems.add(where + ": the " + language + " text addresses the learner formally (" + list + "); the texts say " +
                 inQuotes(rulesFor(language)->informal));
}

void checkLanguageLines(const lessonkit::Node& node, const std::string& file, Problems& problems)
{
    for (const lessonkit::Node& child : node.children) {
        if (rulesFor(child.key))
            checkText(lessonkit::where(file, child.line), child.key, child.value, problems);
        else
            checkLanguageLines(child, file, problems);
    }
}

void checkAddress(const Inputs& inputs, Problems& problems)
{
    // The interface texts.
    std::vector<texts::Problem> unread;  // the "texts" check reports them
    const texts::Source source = texts::readFile(inputs.sources + "/texts/interface.txt", unread);
    for (size_t number = 0; number < source.texts.size(); ++number) {
        const std::string which = "text " + std::to_string(number);
        for (int l = 0; l < kLanguageCount; ++l) {
            const texts::Translation& tr = source.texts[number].translations[size_t(l)];
            if (tr.present && !keepsFirstWording(which, kLanguageCodes[l], tr.text))
                checkText("texts/interface.txt:" + std::to_string(tr.line), kLanguageCodes[l], tr.text, problems);
        }
    }
    // The art's texts.
    artgen::Texts art;
    if (art.load(inputs.sources + "/art/texts.txt", nullptr)) {
        for (const std::string& key : art.keys()) {
            for (const Rules& r : kRules) {
                if (const std::string* text = art.find(key, r.language))
                    checkText("art/texts.txt:" + std::to_string(art.line(key, r.language)) + ": " + key, r.language,
                              *text, problems);
            }
        }
    }
    // The outlines and lessons.
    Problems ignored;  // the course and lesson checks report what does not read
    for (const SourceTree& tree : readCourseSources(inputs.sources, ignored))
        checkLanguageLines(tree.root, tree.file, problems);
    // The controller's texts.
    checkHostTexts(hostTexts(), problems);
    // The question banks: the questions of each language's own files.
    for (const Rules& r : kRules) {
        std::vector<quiz::Problem> unreadQuestions;
        const std::string own = std::string("quiz/") + r.language + "/";
        for (const quiz::Question& q : quiz::readBank(inputs.sources, r.language, unreadQuestions).questions) {
            if (q.where.file.rfind(own, 0) != 0)
                continue;
            const std::string where = q.where.file + ":" + std::to_string(q.where.line) + ": [" + q.id + "]";
            checkText(where + " the question", r.language, q.text, problems);
            for (size_t o = 0; o < q.options.size(); ++o)
                checkText(where + " option " + std::to_string(o + 1), r.language, q.options[o], problems);
        }
    }
}

const bool addressRegistered = registerCheck("address", checkAddress);

}  // namespace

std::vector<HostText> hostTexts(const std::string& language)
{
    const hosttexts::ReviewPrompt& prompt = hosttexts::reviewPrompt(language);
    return {
        {"review prompt title", language, prompt.title},
        {"review prompt message", language, prompt.message},
        {"review prompt rate button", language, prompt.rateButton},
        {"review prompt other button", language, prompt.otherButton},
        {"shared message", language, hosttexts::sharedMessage(language)},
        {"page not opened", language, hosttexts::pageNotOpenedMessage(language)},
    };
}

std::vector<HostText> hostTexts()
{
    std::vector<HostText> texts;
    for (const Rules& r : kRules) {
        const std::vector<HostText> language = hostTexts(r.language);
        texts.insert(texts.end(), language.begin(), language.end());
    }
    return texts;
}

void checkHostTexts(const std::vector<HostText>& texts, Problems& problems)
{
    for (const HostText& t : texts) {
        if (!keepsFirstWording(t.name, t.language, t.text))
            checkText("app/ios/HostTexts.cpp: " + t.name, t.language, t.text, problems);
    }
}
}  // namespace rescheck
