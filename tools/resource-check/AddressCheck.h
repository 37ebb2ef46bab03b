// The "address" check: the French, German and Spanish texts speak to the
// learner in one informal form, "tu", "du" and "tú", as a learning
// application does; a formal "vous", "Sie" or "usted" is named where it
// appears. The texts that keep the wording they were first written in are
// left alone, each only in that wording: interface texts 36, 37, 38 and 72
// and the review prompt.
#pragma once

#include <string>
#include <vector>

#include "tools/resource-check/Check.h"

namespace rescheck {

// The words of a text in `language` ("fr", "de" or "es"; nothing for the
// others) that address the reader formally, in order:
// - French: "vous", "votre", "vos", and verbs in "-ez" ("Appuyez",
//   "Veuillez");
// - German: "Ihnen", and "Sie" or "Ihr", "Ihre", ... written with a capital
//   where no sentence starts ("Tippen Sie", "Ihre Sprache"); at the start of
//   a sentence they may mean "they" and "their" and are left alone;
// - Spanish: "usted", "ustedes" ("Ud.", "Uds."), and the formal commands
//   that open a sentence ("Pulse", "Seleccione"), but not one repeated after
//   a relative word ("Cambie quien cambie") nor one that is also a noun
//   unless an article follows it ("Toque el botón", not "Toque largo").
// Words of the allowed phrases ("rendez-vous", "chez") are not counted.
std::vector<std::string> formalAddress(const std::string& language, const std::string& text);

// A text that the application's controller holds in its code, in one
// language.
struct HostText {
    std::string name;  // "review prompt message", "shared message", ...
    std::string language;
    std::string text;
};

// The controller's texts in one language: the review prompt (title, message
// and buttons), the shared message and the message of a page that could not
// be opened.
std::vector<HostText> hostTexts(const std::string& language);
// The same in French, German and Spanish.
std::vector<HostText> hostTexts();

// Adds a problem for each of `texts` that addresses the learner formally,
// but for the review prompt in its first wording.
void checkHostTexts(const std::vector<HostText>& texts, Problems& problems);

}  // namespace rescheck
