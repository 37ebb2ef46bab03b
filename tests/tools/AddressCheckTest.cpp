// The "address" check: the words that speak to the reader formally in
// French, German and Spanish, and not the informal forms or the words that
// only look alike ("sie" = they, "Sie" opening a sentence, "chez", "Cambie
// quien cambie"); then the check on small sources: informal ones pass, and a
// formal text in each kind of source file is named on its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/resource-check/AddressCheck.h"
#include "tools/resource-check/Check.h"
#include "support/GLTestContext.h"
#include "tools/ToolsFixtures.h"

namespace address_check_test {

using Words = std::vector<std::string>;

TEST(AddressCheckTest, FormalWordsAreFoundAndInformalOnesLeftAlone)
{
    const struct {
        const char* language;
        const char* text;
        Words formal;
    } cases[] = {
        // French: "vous" and its possessives, and verbs in "-ez".
        {"fr", "Appuie sur Run pour lancer ton app.", {}},
        {"fr", "Appuyez sur Run pour lancer votre app.", {"Appuyez", "votre"}},
        {"fr", "Vous avez réuni toutes les astuces\u00a0!", {"Vous", "avez"}},
        {"fr", "Vos astuces\u00a0:", {"Vos"}},
        {"fr", "Veuillez réessayer ~", {"Veuillez"}},
        {"fr", "Rejoignez-moi pour apprendre", {"Rejoignez"}},
        {"fr", "Le rendez-vous est chez Apple, assez tôt.", {}},
        {"fr", "Le nez de l'icône", {}},
        // German: "Sie" and "Ihr..." with a capital where no sentence
        // starts; at a sentence's start they may mean "they".
        {"de", "Tippe auf Run, um deine App zu starten.", {}},
        {"de", "Tippen Sie auf Run, um Ihre App zu starten.", {"Sie", "Ihre"}},
        {"de", "Bitte wählen Sie Ihre Sprache:", {"Sie", "Ihre"}},
        {"de", "Sie wirft nur, wenn die Closure wirft", {}},
        {"de", "Die App stürzt ab. Sie startet dann neu.", {}},
        {"de", "Hinweis:\nSie lädt im Hintergrund.", {}},
        {"de", "1. „Sie“ steht am Anfang", {}},
        {"de", "Verschiebe sie, bevor sie gelöscht wird", {}},
        {"de", "Wir zeigen Ihnen, wie es geht.", {"Ihnen"}},
        {"de", "Ihnen gehört die Datei.", {"Ihnen"}},
        {"de", "Ihr Code läuft.", {}},
        // Spanish: "usted" and the formal commands that open a sentence.
        {"es", "Pulsa Run para ejecutar tu app.", {}},
        {"es", "Pulse Run para ejecutar su app.", {"Pulse"}},
        {"es", "Para ver la respuesta:\n1. Complete una lección.", {"Complete"}},
        {"es", "¿Usted sabe qué hace?", {"Usted"}},
        {"es", "Si ustedes o Ud. lo saben", {"ustedes", "Ud"}},
        {"es", "El sistema cierra la app si falta la clave.", {}},
        // A repeated subjunctive is no command; "Toque" is also a noun.
        {"es", "Cambie quien cambie angle, la vista se anima.", {}},
        {"es", "Pase lo que pase, la app guarda.\nCambie el color.", {"Cambie"}},
        {"es", "Toque largo: abre el menú. Cierre de sesión", {}},
        {"es", "Toque el botón y arrastre la vista.", {"Toque"}},
        // Other languages are not looked at.
        {"en", "Vous, Sie and usted", {}},
        {"cn", "请选择您的语言：", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rescheck::formalAddress(c.language, c.text), c.formal) << c.language << ": " << c.text;
}

// Small sources in the informal form pass; then one formal text in each
// kind of file is named on its line.
TEST(AddressCheckTest, EachKindOfSourceIsReadAndNamedOnItsLine)
{
    const std::string sources = gxtest::tempDir("address-check");
    toolstest::writeSmallCourse(sources);
    std::filesystem::create_directories(sources + "/texts");
    const std::string interface = sources + "/texts/interface.txt";
    toolstest::writeText(interface,
                         "[0] title\nfr = Choisis ta langue\nde = Wähle deine Sprache\nes = Elige tu idioma\n");
    std::filesystem::create_directories(sources + "/art");
    const std::string art = sources + "/art/texts.txt";
    toolstest::writeText(art, "top.quiz\n  fr Quiz\n  es Elige\n");
    const std::string outline = sources + "/course/course2.outline";
    toolstest::writeText(outline, "course 2\ntitle\n" + toolstest::texts("Course") + "tip\n  fr Clique ici\n");
    const std::string lesson = sources + "/lessons/xcode/demo1.lesson";
    const std::string question = "# one question\n[q-001]\ncategory = grammar\nquestion = Was siehst du?\n1 = a\n"
                                 "2 = Werte deiner Typen\nright = 1\n";
    for (const char* language : {"en", "de"}) {
        std::filesystem::create_directories(sources + "/quiz/" + language);
        toolstest::writeText(sources + "/quiz/" + language + "/01-grammar.txt", question);
    }
    const std::string bank = sources + "/quiz/de/01-grammar.txt";
    EXPECT_EQ(rescheck::runChecks({"", sources, ""}, {"address"}).lines(), std::vector<std::string>{});

    ASSERT_TRUE(toolstest::replaceIn(interface, "Wähle deine", "Wählen Sie Ihre"));
    ASSERT_TRUE(toolstest::replaceIn(art, "es Elige", "es Seleccione"));
    ASSERT_TRUE(toolstest::replaceIn(outline, "fr Clique ici", "fr Cliquez ici"));
    ASSERT_TRUE(toolstest::replaceIn(lesson, "  de Press. (de)", "  de Drücken Sie die Tasten."));
    ASSERT_TRUE(toolstest::replaceIn(bank, "siehst du", "sehen Sie"));
    ASSERT_TRUE(toolstest::replaceIn(bank, "deiner", "Ihrer"));
    const std::string formally = " text addresses the learner formally ";
    const std::vector<std::string> expected = {
        "texts/interface.txt:3: the de" + formally + "(\"Sie\", \"Ihre\"); the texts say \"du\"",
        "art/texts.txt:3: top.quiz: the es" + formally + "(\"Seleccione\"); the texts say \"tú\"",
        "lessons/xcode/demo1.lesson:" + std::to_string(toolstest::lineOf(lesson, "  de Drücken Sie die Tasten.")) +
            ": the de" + formally + "(\"Sie\"); the texts say \"du\"",
        "course/course2.outline:" + std::to_string(toolstest::lineOf(outline, "  fr Cliquez ici")) + ": the fr" +
            formally + "(\"Cliquez\"); the texts say \"tu\"",
        "quiz/de/01-grammar.txt:2: [q-001] the question: the de" + formally + "(\"Sie\"); the texts say \"du\"",
        "quiz/de/01-grammar.txt:2: [q-001] option 2: the de" + formally + "(\"Ihrer\"); the texts say \"du\"",
    };
    EXPECT_EQ(rescheck::runChecks({"", sources, ""}, {"address"}).lines(), expected);
}

// Interface texts 36, 37, 38 and 72 and the review prompt keep the wording
// they were first written in, formal address and all; a text the project
// writes, under another number or in other words, still fails.
TEST(AddressCheckTest, OnlyTheFirstWordingOfTheKeptTextsMayBeFormal)
{
    const std::string sources = gxtest::tempDir("address-check-kept");
    std::filesystem::create_directories(sources + "/texts");
    const std::string interface = sources + "/texts/interface.txt";
    toolstest::writeText(interface,
                         "[35 NextRound] the next round\nfr = Continuer\n\n"
                         "[36 Downloading] downloading\nfr = Téléchargement...\nde = Wird heruntergeladen...\n"
                         "es = Descargando...\n\n"
                         "[37 NetworkError] title\nfr = Erreur réseau\nde = Netzwerkfehler\nes = Error de red\n\n"
                         "[38 TryAgain] message\nfr = Veuillez réessayer ~\nde = Bitte versuchen Sie es erneut~\n"
                         "es = Inténtalo de nuevo~\n\n"
                         "[72 LanguageTitle] title\nfr = Veuillez sélectionner votre langue\\u00A0:\n"
                         "de = Bitte wählen Sie Ihre Sprache:\nes = Seleccione su idioma:\n");
    EXPECT_EQ(rescheck::runChecks({"", sources, ""}, {"address"}).lines(), std::vector<std::string>{});

    // The same words under another number, and other formal words under a
    // kept number, are the project's own.
    ASSERT_TRUE(toolstest::replaceIn(interface, "fr = Continuer", "fr = Veuillez réessayer ~"));
    ASSERT_TRUE(toolstest::replaceIn(interface, "es = Seleccione su idioma:", "es = Elija su idioma:"));
    ASSERT_TRUE(toolstest::replaceIn(interface, "Bitte versuchen Sie es erneut~", "Versuchen Sie es erneut~"));
    const std::string formally = " text addresses the learner formally ";
    const auto at = [&](const char* line) {
        return "texts/interface.txt:" + std::to_string(toolstest::lineOf(interface, line));
    };
    EXPECT_EQ(rescheck::runChecks({"", sources, ""}, {"address"}).lines(),
              (std::vector<std::string>{
                  at("fr = Veuillez réessayer ~") + ": the fr" + formally + "(\"Veuillez\"); the texts say \"tu\"",
                  at("de = Versuchen Sie es erneut~") + ": the de" + formally + "(\"Sie\"); the texts say \"du\"",
                  at("es = Elija su idioma:") + ": the es" + formally + "(\"Elija\"); the texts say \"tú\"",
              }));
}

TEST(AddressCheckTest, TheReviewPromptKeepsItsFirstWordingAndTheOtherHostTextsAreInformal)
{
    const std::vector<rescheck::HostText> texts = rescheck::hostTexts();
    // Every text of the three languages is read: the prompt's four, the
    // shared message and the page that did not open.
    EXPECT_EQ(texts.size(), 3u * 6u);
    rescheck::Problems problems;
    rescheck::checkHostTexts(texts, problems);
    EXPECT_EQ(problems.lines(), std::vector<std::string>{});

    const std::vector<rescheck::HostText> rewritten = {
        {"review prompt message", "fr", "Vous avez fini tous les cours\u00A0! Notez l'application."},
        {"review prompt rate button", "es", "Califique"},
        {"shared message", "de", "Fügen Sie den Text in eine App ein."},
        {"page not opened", "fr", "Veuillez réessayer."},
    };
    rescheck::checkHostTexts(rewritten, problems);
    const std::string formally = " text addresses the learner formally ";
    EXPECT_EQ(problems.lines(),
              (std::vector<std::string>{
                  "app/ios/HostTexts.cpp: review prompt message: the fr" + formally +
                      "(\"Vous\", \"avez\", \"Notez\"); the texts say \"tu\"",
                  "app/ios/HostTexts.cpp: review prompt rate button: the es" + formally +
                      "(\"Califique\"); the texts say \"tú\"",
                  "app/ios/HostTexts.cpp: shared message: the de" + formally + "(\"Sie\"); the texts say \"du\"",
                  "app/ios/HostTexts.cpp: page not opened: the fr" + formally + "(\"Veuillez\"); the texts say \"tu\"",
              }));
}

}  // namespace address_check_test
