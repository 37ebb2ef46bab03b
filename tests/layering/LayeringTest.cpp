// The layering check on small trees that break one rule each, and on the
// project's own tree with its exceptions file as the only allowance.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layering/Layering.h"

namespace {

using layering::Finding;
using layering::SourceFile;

// Puts each finding on a line of its own as "where: message", so one string serves both as the
// text of a failed expectation and as the text searched for a case's phrase. No findings give an
// empty string.
std::string describe(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& finding : findings)
        text += finding.where + ": " + finding.message + "\n";
    return text;
}

// Headers that the cases include.
const std::vector<SourceFile> kBase = {
    {"host/Surface.h", "// A surface.\n#pragma once\n"},
    {"engine/foundation/Ref.h", "// Counted objects.\n#pragma once\nclass Ref {\n};\n"},
    {"engine/platform/GLView.h", "// The view.\n#pragma once\nclass GLView {\n    void renderScene();\n};\n"},
    {"engine/scene/Scene.h",
     "// Scenes.\n#pragma once\n#include \"foundation/Ref.h\"\nclass Scene : public Ref {\n};\n"},
    {"engine/scene/actions/Action.h", "// Actions.\n#pragma once\n#include \"scene/Scene.h\"\n"},
    {"app/core/Global.h", "// The state.\n#pragma once\n#include \"scene/Scene.h\"\n"},
    {"app/quizzes/Bank.h", "// Questions.\n#pragma once\n#include \"core/Global.h\"\n"},
    {"app/tutorials/Player.h", "// The player.\n#pragma once\n"},
    {"tools/kit/Kit.h", "// A tool's library.\n#pragma once\n"},
};

// Each case adds one file to the headers of `kBase` and runs the whole check on that small tree,
// so its findings can come only from that file, its exceptions text or how the two fit together.
TEST(LayeringTest, EachRuleIsCheckedAndTheExceptionsAllowOnlyWhatTheyName)
{
    // `findings` is an exact count, so a rule that fires twice or a second rule that fires by
    // accident fails the case. `mentions` is looked for in the joined text of all findings, not in
    // a particular one.
    struct Case {
        const char* name;
        SourceFile file;
        const char* exceptions;
        size_t findings;
        const char* mentions;
    };
    // Two cases expect 2 findings because both the include and its exception line are at fault. A
    // line without a reason is reported and allows nothing, so the include is reported too; a line
    // naming a header is refused, as only .cpp files can be listed, and the header's upward
    // include still counts.
    const Case cases[] = {
        {"downward and same-layer includes",
         {"engine/scene/Layer.cpp", "#include \"scene/actions/Action.h\"\n"
                                    "#include \"platform/GLView.h\"\n"
                                    "#include \"host/Surface.h\"\n"
                                    "#include <GLES2/gl2.h>\n"},
         "",
         0,
         ""},
        {"an upward include in a .cpp file",
         {"engine/foundation/Director.cpp", "#include \"scene/Scene.h\"\n"},
         "",
         1,
         "engine/scene"},
        {"the same include, listed",
         {"engine/foundation/Director.cpp", "#include \"scene/Scene.h\"\n"},
         "# the list\nengine/foundation/Director.cpp scene/Scene.h the director switches scenes\n",
         0,
         ""},
        {"a listed include without its reason",
         {"engine/foundation/Director.cpp", "#include \"scene/Scene.h\"\n"},
         "engine/foundation/Director.cpp scene/Scene.h\n",
         2,
         "reason"},
        {"an upward include in a header, even listed",
         {"engine/platform/Image.h", "// Images.\n#include \"scene/Scene.h\"\n"},
         "engine/platform/Image.h scene/Scene.h it needs the scene\n",
         2,
         "a header"},
        {"host including the engine",
         {"host/RunLoop.cpp", "#include \"foundation/Ref.h\"\n"},
         "",
         1,
         "engine/foundation"},
        {"siblings including each other",
         {"app/tutorials/Player.cpp", "#include \"quizzes/Bank.h\"\n"},
         "",
         1,
         "sibling"},
        {"a header included relative to its folder",
         {"app/core/Global.cpp", "#include \"Global.h\"\n"},
         "",
         1,
         "\"core/Global.h\""},
        {"a header of the tree in angle brackets",
         {"engine/foundation/Director.cpp", "#include <scene/Scene.h>\n#include <string>\n"},
         "",
         1,
         "included as \"scene/Scene.h\""},
        {"a host library outside host/", {"engine/platform/Device.cpp", "#include <SDL2/SDL.h>\n"}, "", 1, "host/"},
        {"a member defined away from its class",
         {"engine/scene/Scene.cpp", "#include \"platform/GLView.h\"\n\nvoid GLView::renderScene()\n{\n}\n"},
         "",
         1,
         "GLView::renderScene"},
        {"the same member, listed",
         {"engine/scene/Scene.cpp", "void GLView::renderScene()\n{\n    GLView::other();\n}\n"},
         "engine/scene/Scene.cpp GLView::renderScene the view renders the scene\n",
         0,
         ""},
        {"members of a class of the folder, and of no known class",
         {"engine/scene/Scene.cpp",
          "Scene::Scene() = default;\nconst char* const Scene::NAME = \"scene\";\nvoid Local::run()\n{\n}\n"},
         "",
         0,
         ""},
        {"a file's own constants, a class's constant and a shader's",
         {"engine/scene/Sprite.cpp", "namespace {\nconstexpr int SLICE_COUNT = 16;\nconst char kName[] = \"a\";\n"
                                     "constexpr float kHalfPi = 1.57f;\n}\nconst char* const Scene::NAME = \"s\";\n"
                                     "const char kShader[] = R\"(\nconst int JOINT_COUNT = 60;\n)\";\n"},
         "",
         1,
         "the constant SLICE_COUNT is the file's own: name it kCamelCase (ALL_CAPS is for the engine's public names"},
        {"a header without its opening line", {"engine/scene/Layer.h", "#pragma once\n"}, "", 1, "opens with"},
        {"a tool including any layer, any library and its own headers from the root",
         {"tools/kit/main.cpp", "#include \"tools/kit/Kit.h\"\n"
                                "#include \"core/Global.h\"\n"
                                "#include \"host/Surface.h\"\n"
                                "#include <cairo.h>\n"
                                "#include \"Generated.h\"\n"},
         "",
         0,
         ""},
        {"a tool's header named from tools/",
         {"tools/kit/main.cpp", "#include \"kit/Kit.h\"\n"},
         "",
         1,
         "write \"tools/kit/Kit.h\""},
        {"a tool's header relative to a subfolder",
         {"tools/kit/parts/Part.cpp", "#include \"../Kit.h\"\n"},
         "",
         1,
         "write \"tools/kit/Kit.h\""},
        {"a tool's header without its opening line", {"tools/kit/Part.h", "#pragma once\n"}, "", 1, "opens with"},
        {"a tool's own constant", {"tools/kit/main.cpp", "const int MAX_SIZE = 4;\n"}, "", 1, "MAX_SIZE"},
        {"a stale exception",
         {"engine/scene/Layer.cpp", "\n"},
         "engine/scene/Layer.cpp platform/GLView.h the layer once needed the view\n",
         1,
         "remove the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh copy of the base headers; a file left over from the case
        // before would add its own findings to the count.
        std::vector<SourceFile> files = kBase;
        files.push_back(c.file);
        const std::vector<Finding> findings = layering::check(files, c.exceptions, "exceptions.txt");
        EXPECT_EQ(findings.size(), c.findings) << describe(findings);
        if (c.findings > 0) {
            EXPECT_NE(describe(findings).find(c.mentions), std::string::npos) << describe(findings);
        }
    }
}

// The first two parts of a path make the layer, so engine/scene/actions/Action.h belongs to
// engine/scene, while a tool has no layer and gives an empty string. Ranks are compared with one
// another instead of with fixed numbers, so the test holds when the numbering shifts but the order
// stays.
TEST(LayeringTest, SubfoldersBelongToTheirFoldersLayer)
{
    EXPECT_EQ(layering::layerOf("engine/scene/actions/Action.h"), "engine/scene");
    EXPECT_EQ(layering::layerOf("engine/platform/image/Image.cpp"), "engine/platform");
    EXPECT_EQ(layering::layerOf("app/core/shell/TopBar.cpp"), "app/core");
    EXPECT_EQ(layering::layerOf("tools/gxz/main.cpp"), "");
    EXPECT_LT(layering::rankOf("host/RunLoop.h"), layering::rankOf("engine/foundation/Ref.h"));
    EXPECT_LT(layering::rankOf("engine/audio/Sound.h"), layering::rankOf("app/core/Global.h"));
    EXPECT_EQ(layering::rankOf("app/tutorials/Player.h"), layering::rankOf("app/quizzes/Bank.h"));
}

// What scripts/long-functions.py printed (its errors too) and its exit code.
struct LengthReport {
    // Stays -1 when the script could not be started or did not exit by itself; an exit code is
    // never negative, so such a run cannot pass for a result of the script.
    int status = -1;
    std::string output;
};

// Wraps a word in single quotes, inside which the shell takes every character literally except the
// quote itself. Each quote therefore closes the string, adds an escaped quote and opens the string
// again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the script through the shell and collects what it prints. Each argument is quoted on its
// own, so a path with spaces stays one argument.
LengthReport runLengthCheck(const std::vector<std::string>& arguments)
{
    // The script's path is built by joining adjacent literals, so GX_SOURCE_DIR has to be defined
    // as a string literal.
    std::string command = shellQuoted(GX_PYTHON) + " " + shellQuoted(GX_SOURCE_DIR "/scripts/long-functions.py");
    for (const std::string& argument : arguments)
        command += " " + shellQuoted(argument);
    LengthReport report;
    // popen hands over standard output only; the redirection brings the error messages into the
    // same pipe, so a crash of the script shows up in the failed expectation.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return report;
    char buffer[4096];
    size_t n = 0;
    // Reads until fread returns 0, which covers the end of the output and a read error alike. Only
    // the `n` bytes just read are appended, since the buffer is not terminated.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        report.output.append(buffer, n);
    // pclose waits for the script to end and returns a wait status, not the exit code, so the code
    // has to be unpacked with the macros below.
    const int status = ::pclose(pipe);
    report.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return report;
}

// A function of `lines` lines, its signature on two of them.
std::string functionOfLines(const std::string& name, int lines)
{
    // Four lines are fixed: two for the signature and one for each brace. The body fills the rest,
    // so 150 lines means 146 statements; a request below 4 still gives 4 lines.
    std::string text = "int " + name + "(int a,\n        int b)\n{\n";
    for (int i = 0; i < lines - 4; ++i)
        text += "    a += b;\n";
    return text + "}\n";
}

// Every line ends in a newline, the last one too, so the text has exactly `lines` lines and can
// sit right on the limit or one past it.
std::string commentLines(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "// a line\n";
    return text;
}

// No function of the tree is over 150 lines and no source file over 2,000.
TEST(LayeringTest, NoFunctionOrFileIsOverItsLength)
{
    // Without arguments the script picks the tree itself. Both the status and the empty output are
    // checked, so a run that never started (status -1, no output) fails instead of looking like a
    // tree with nothing over its length.
    const LengthReport tree = runLengthCheck({});
    EXPECT_EQ(tree.status, 0) << tree.output;
    EXPECT_EQ(tree.output, "");
}

// The length check names each function and file over its length, and only
// those; the build folder is no part of the tree.
TEST(LayeringTest, TheLengthCheckNamesWhatIsOverItsLength)
{
    // An empty GX_TEST_TMP counts as unset; otherwise the files would land in a path relative to
    // the working folder.
    const char* tmp = std::getenv("GX_TEST_TMP");
    const std::filesystem::path root =
        std::filesystem::path(tmp && *tmp ? tmp : std::filesystem::temp_directory_path().string()) / "lengths";
    // Clears what an earlier run left, because the script walks everything under the root and an
    // old file could add lines to the output. A folder that does not exist is no error here.
    std::filesystem::remove_all(root);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"engine/Fits.cpp", functionOfLines("fits", 150)},
        {"engine/Long.cpp", "// Long.\n" + functionOfLines("Long::tooLong", 151) + "\n" + functionOfLines("fits", 150)},
        {"tools/Edge.h", commentLines(2000)},
        {"tools/Big.h", commentLines(2001)},
        {"build/Generated.cpp", functionOfLines("generated", 400)},
    };
    for (const auto& [path, text] : files) {
        // An output stream creates the file but not its folders, so these come first.
        std::filesystem::create_directories((root / path).parent_path());
        // The stream is a temporary that is closed at the end of the statement, so the text is on
        // disk before the script reads it.
        std::ofstream(root / path) << text;
    }
    const LengthReport report = runLengthCheck({"--root", root.string()});
    EXPECT_EQ(report.status, 1);
    // The whole output is compared, so a mention of the 150-line functions, Edge.h or the build
    // folder would fail. Files over their length are listed before functions, which puts
    // tools/Big.h ahead of engine/Long.cpp.
    EXPECT_EQ(report.output, "tools/Big.h: 2001 lines (file)\nengine/Long.cpp:2: Long::tooLong: 151 lines\n");
}

// The project's own tree: every upward include and every member defined away
// from its class is in the exceptions file, and the file lists nothing else.
TEST(LayeringTest, TheTreeKeepsItsLayers)
{
    const std::string root = GX_SOURCE_DIR;
    const std::string exceptionsPath = "tests/layering/exceptions.txt";
    std::ifstream in(root + "/" + exceptionsPath);
    // Stops here when the list cannot be opened: with an empty one, each allowed include would be
    // reported and hide the real cause.
    ASSERT_TRUE(in) << exceptionsPath;
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string exceptions((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::vector<SourceFile> files = layering::readTree(root);
    // Guards against a wrong root: with few or no files read, the rules that look at each file
    // would have next to nothing to report.
    ASSERT_GT(files.size(), 100u);
    const std::vector<Finding> findings = layering::check(files, exceptions, exceptionsPath);
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

// Test files compile in unity batches: names of their own stay in a
// namespace named after the file.
TEST(LayeringTest, TestFilesKeepTheirNamesInTheirOwnNamespace)
{
    // Only the second file breaks the rule: its anonymous namespace is nested in a named one and
    // written with two spaces. The third has the words inside a raw string, which is text and not
    // code, and the fourth belongs to the support library, which the check leaves out.
    const std::vector<SourceFile> files = {
        {"tests/scene/SpriteTest.cpp", "namespace sprite_test {\nconst int kSize = 4;\n}\n"},
        {"tests/scene/LayerTest.cpp", "namespace gxtest {\nnamespace  {\nconst int kSize = 4;\n}\n}\n"},
        {"tests/ui/ButtonTest.cpp", "const char* kText = R\"(\nnamespace {\n)\";\n"},
        {"tests/support/Ink.cpp", "namespace {\n}\n"},
    };
    const std::vector<Finding> findings = layering::checkTests(files);
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].where, "tests/scene/LayerTest.cpp:2");

    // The same check on the project's real test files, which must give no finding.
    const std::vector<Finding> tree = layering::checkTests(layering::readTests(GX_SOURCE_DIR));
    EXPECT_TRUE(tree.empty()) << describe(tree);
}

}  // namespace
