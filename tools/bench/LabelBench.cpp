// System-font labels in the seven interface languages on a headless
// 1334 x 750 surface, against rendering the same strings with Pango and
// Cairo directly (the practical limit of platform text) in the same run.
//
//   gx_label_bench [--frames F] [N ...]
//
// Times are the main thread's CPU time (CLOCK_THREAD_CPUTIME_ID), so that
// other processes on a shared machine weigh less on them; the software GL
// driver copies uploads on the calling thread, so they count.
//
// For each N (labels of 20 to 40 characters) it prints:
//  - create: N labels made, added to a scene and measured (which renders
//    and uploads their text), in ms per label, median of 15 rounds;
//  - change: every label given a new text and measured again, in ms per
//    label, median of F frames;
//  - draw: the median time of a frame that draws the N labels, in ms;
// and for create and change the direct cost: the same strings laid out with
// Pango, drawn with Cairo into image surfaces and uploaded into GL textures,
// a texture per text as N texts shown at once need (made when creating,
// specified again when changing), alternating with the labels so that both
// meet the same load on the machine. The interface language is left unset there, so gx inserts no
// language marks and both sides lay out the very same strings.
//
// Then the language marks: N labels made with each text's own interface
// language, as the application sets it (gx marks the Chinese, Japanese and
// Arabic texts: word joiners, a right-to-left mark), against the direct
// rendering of the same marked strings (the reference inserts the same
// marks, with the same function, so that Pango lays out the same text), and
// the marking alone per label. Then it draws F frames of 500 unchanging
// labels and counts the text renderings they cause.
//
// The program exits non-zero when a label's text costs more than 1.3 times
// the direct rendering (creating, changing, or creating with language
// marks), or when unchanging labels render any text.
#include "tools/bench/BenchArgs.h"
#include "tools/bench/BenchClock.h"
#include "tools/bench/BenchGLView.h"

#include <GLES2/gl2.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "host/Memory.h"
#include "host/Surface.h"
#include "host/TextRules.h"
#include "platform/Device.h"
#include "scene/Scene.h"
#include "text/Label.h"

namespace {

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
constexpr float kFontSize = 20.0f;
constexpr double kTarget = 1.3;
constexpr int kStaticLabels = 500;
// Rounds of label creation, each beside its reference.
constexpr int kRounds = 15;

// Interface texts of 20 to 40 characters, a few per language.
const std::vector<std::string>& texts()
{
    static const std::vector<std::string> all = {
        "Tap the Run button to build",
        "Drag the view onto the canvas",
        "Open the Attributes inspector now",
        "\xe7\x82\xb9\xe5\x87\xbb\xe8\xbf\x90\xe8\xa1\x8c\xe6\x8c\x89\xe9\x92\xae\xe5\xbc\x80\xe5\xa7\x8b\xe7\xbc\x96"
        "\xe8\xaf\x91\xe4\xbd\xa0\xe7\x9a\x84\xe5\xba\x94\xe7\x94\xa8\xe7\xa8\x8b\xe5\xba\x8f",
        "\xe6\x8a\x8a\xe8\xa7\x86\xe5\x9b\xbe\xe6\x8b\x96\xe5\x88\xb0\xe7\x94\xbb\xe5\xb8\x83\xe4\xb8\x8a\xef\xbc\x8c"
        "\xe7\x84\xb6\xe5\x90\x8e\xe8\xae\xbe\xe7\xbd\xae\xe7\xba\xa6\xe6\x9d\x9f",
        "\xe5\xae\x9f\xe8\xa1\x8c\xe3\x83\x9c\xe3\x82\xbf\xe3\x83\xb3\xe3\x82\x92\xe3\x82\xbf\xe3\x83\x83\xe3\x83\x97"
        "\xe3\x81\x97\xe3\x81\xa6\xe3\x83\x93\xe3\x83\xab\xe3\x83\x89\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99",
        "\xe3\x83\x93\xe3\x83\xa5\xe3\x83\xbc\xe3\x82\x92\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x83\x90\xe3\x82\xb9"
        "\xe3\x81\xab\xe3\x83\x89\xe3\x83\xa9\xe3\x83\x83\xe3\x82\xb0\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99",
        "Touchez le bouton Ex\xc3\xa9" "cuter pour compiler",
        "Faites glisser la vue sur le canevas",
        "Tippen Sie auf Ausf\xc3\xbchren zum Bauen",
        "Ziehen Sie die Ansicht auf die Fl\xc3\xa4" "che",
        "Toca el bot\xc3\xb3n Ejecutar para compilar",
        "Arrastra la vista al lienzo de dise\xc3\xb1o",
        "\xd8\xa7\xd8\xb6\xd8\xba\xd8\xb7 \xd8\xb9\xd9\x84\xd9\x89 \xd8\xb2\xd8\xb1 \xd8\xa7\xd9\x84\xd8\xaa\xd8\xb4"
        "\xd8\xba\xd9\x8a\xd9\x84 \xd9\x84\xd8\xa8\xd9\x86\xd8\xa7\xd8\xa1 \xd8\xa7\xd9\x84\xd8\xaa\xd8\xb7\xd8\xa8"
        "\xd9\x8a\xd9\x82",
        "\xd8\xa7\xd8\xb3\xd8\xad\xd8\xa8 \xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xb6 \xd8\xa5\xd9\x84\xd9\x89 \xd9\x84"
        "\xd9\x88\xd8\xad\xd8\xa9 \xd8\xa7\xd9\x84\xd8\xaa\xd8\xb5\xd9\x85\xd9\x8a\xd9\x85",
    };
    return all;
}

// Text number `n`: the texts in turn, each round with its own number.
std::string textFor(long n)
{
    const auto& all = texts();
    return all[size_t(n) % all.size()] + " " + std::to_string(n / long(all.size()) % 100);
}

// The interface language text number `n` is written in.
std::string languageOf(long n)
{
    static const char* const languages[] = {"en", "en", "en", "zh", "zh", "ja", "ja", "fr",
                                            "fr", "de", "de", "es", "es", "ar", "ar"};
    static_assert(sizeof(languages) / sizeof(languages[0]) == 15, "a language per text");
    return languages[size_t(n) % texts().size()];
}

// Text number `n` with the marks gx inserts for its language.
std::string markedTextFor(long n)
{
    const std::string text = textFor(n);
    host::MarkedText marked;
    return host::markText(text.c_str(), languageOf(n), &marked) ? marked.text : text;
}

double millisecondsSince(double start)
{
    return bench::threadCpuMilliseconds() - start;
}

// The median of each gx time divided by the reference run beside it: the
// load on a shared machine moves between pairs more than within one.
double pairedRatio(const std::vector<double>& gx, const std::vector<double>& reference)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < gx.size() && i < reference.size(); ++i)
        ratios.push_back(gx[i] / reference[i]);
    return bench::median(ratios);
}

// The same strings drawn with Pango and Cairo directly: one context, a
// layout per string, an image surface of the text's size, and its pixels
// uploaded into a GL texture as any GL program that shows the text must.
// Texts shown at once need a texture each: text `slot` goes into a texture
// of its own, made on its first upload and specified again on later ones.
class DirectText {
public:
    DirectText()
    {
        _context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        _font = pango_font_description_from_string("Arial");
        pango_font_description_set_absolute_size(_font, kFontSize * PANGO_SCALE);
    }
    ~DirectText()
    {
        release();
        pango_font_description_free(_font);
        g_object_unref(_context);
    }

    // Deletes every text's texture.
    void release()
    {
        glDeleteTextures(GLsizei(_textures.size()), _textures.data());
        _textures.clear();
    }

    void render(const std::string& text, size_t slot)
    {
        PangoLayout* layout = pango_layout_new(_context);
        pango_layout_set_font_description(layout, _font);
        pango_layout_set_text(layout, text.c_str(), -1);
        int width = 0;
        int height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        // Cairo's bytes as they are (their channel order aside, the same
        // upload).
        if (slot >= _textures.size())
            _textures.resize(slot + 1, 0);
        if (_textures[slot] == 0)
            glGenTextures(1, &_textures[slot]);
        glBindTexture(GL_TEXTURE_2D, _textures[slot]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     cairo_image_surface_get_data(surface));
        cairo_surface_destroy(surface);
        g_object_unref(layout);
    }

private:
    PangoContext* _context = nullptr;
    PangoFontDescription* _font = nullptr;
    std::vector<GLuint> _textures;
};

// A scene of labels laid out in a grid, run by the director.
struct LabelScene {
    gx::Scene* scene = nullptr;
    std::vector<gx::Label*> labels;

    LabelScene()
    {
        gx::Director* director = gx::Director::getInstance();
        scene = gx::Scene::create();
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
    }

    LabelScene(int count, long firstText) : LabelScene() { addLabels(count, firstText); }

    void addLabels(int count, long firstText)
    {
        labels.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            gx::Label* label = gx::Label::createWithSystemFont(textFor(firstText + i), "Arial", kFontSize);
            label->setAnchorPoint(gx::Vec2::ZERO);
            label->setPosition(gx::Vec2(float(i % 3) * 440.0f, float(i / 3 % 30) * 25.0f));
            scene->addChild(label);
            labels.push_back(label);
        }
    }

    static void drawFrame()
    {
        gx::Director::getInstance()->mainLoop(1.0f / 60.0f);
        glFinish();
    }
};

// Replaces the running scene by an empty one and frees the labels.
void drain()
{
    gx::Director::getInstance()->replaceScene(gx::Scene::create());
    LabelScene::drawFrame();
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

// Creating `count` labels and changing their texts `frames` times, each
// beside the direct rendering of the same strings: prints the row of
// `count` and answers whether both ratios hold the target. `nextText` moves
// past the texts used.
bool measureLabels(int count, int frames, DirectText& direct, long& nextText)
{
    // Creation up to the rendered text, against rendering the same
    // strings.
    std::vector<double> createTimes;
    std::vector<double> createDirect;
    std::vector<double> drawTimes;
    for (int round = 0; round < kRounds; ++round) {
        {
            LabelScene scene;
            LabelScene::drawFrame();
            auto start = bench::threadCpuMilliseconds();
            scene.addLabels(count, nextText);
            for (gx::Label* label : scene.labels)
                label->getContentSize();
            createTimes.push_back(millisecondsSince(start) / count);
            start = bench::threadCpuMilliseconds();
            LabelScene::drawFrame();
            drawTimes.push_back(millisecondsSince(start));
        }
        drain();
        const auto start = bench::threadCpuMilliseconds();
        for (int i = 0; i < count; ++i)
            direct.render(textFor(nextText + i), size_t(i));
        createDirect.push_back(millisecondsSince(start) / count);
        direct.release();
        nextText += count;
    }

    // A new text for every label every frame.
    std::vector<double> changeTimes;
    std::vector<double> changeDirect;
    {
        LabelScene scene(count, nextText);
        LabelScene::drawFrame();
        for (int i = 0; i < count; ++i)
            direct.render(textFor(nextText + i), size_t(i));
        for (int frame = 0; frame < frames; ++frame) {
            nextText += count;
            auto start = bench::threadCpuMilliseconds();
            for (int i = 0; i < count; ++i) {
                gx::Label* label = scene.labels[size_t(i)];
                label->setString(textFor(nextText + i));
                label->getContentSize();
            }
            changeTimes.push_back(millisecondsSince(start) / count);
            start = bench::threadCpuMilliseconds();
            LabelScene::drawFrame();
            drawTimes.push_back(millisecondsSince(start));
            start = bench::threadCpuMilliseconds();
            for (int i = 0; i < count; ++i)
                direct.render(textFor(nextText + i), size_t(i));
            changeDirect.push_back(millisecondsSince(start) / count);
        }
    }
    drain();
    direct.release();

    const double create = bench::median(createTimes);
    const double createRef = bench::median(createDirect);
    const double createRatio = pairedRatio(createTimes, createDirect);
    const double change = bench::median(changeTimes);
    const double changeRef = bench::median(changeDirect);
    const double changeRatio = pairedRatio(changeTimes, changeDirect);
    std::printf("%7d | %10.4f %10.4f %6.2f | %10.4f %10.4f %6.2f | %8.2f\n", count, create, createRef, createRatio,
                change, changeRef, changeRatio, bench::median(drawTimes));
    return !(createRatio > kTarget || changeRatio > kTarget);
}

// Each text in its own interface language: gx marks the Chinese, Japanese
// and Arabic ones; the reference draws the same marked strings, marked
// beforehand outside its timing. Prints the line and answers whether the
// ratio holds the target.
bool measureMarkedLabels(int count, DirectText& direct, long& nextText)
{
    std::string language;
    gx::Device::setTextLanguageSource([&language] { return language; });
    std::vector<double> createTimes;
    std::vector<double> createDirect;
    std::vector<double> markTimes;
    for (int round = 0; round < kRounds; ++round) {
        {
            LabelScene scene;
            LabelScene::drawFrame();
            const double start = bench::threadCpuMilliseconds();
            scene.addLabels(count, nextText);
            for (int i = 0; i < count; ++i) {
                language = languageOf(nextText + i);
                scene.labels[size_t(i)]->getContentSize();
            }
            createTimes.push_back(millisecondsSince(start) / count);
        }
        drain();
        std::vector<std::string> marked;
        for (int i = 0; i < count; ++i)
            marked.push_back(markedTextFor(nextText + i));
        double start = bench::threadCpuMilliseconds();
        for (int i = 0; i < count; ++i)
            direct.render(marked[size_t(i)], size_t(i));
        createDirect.push_back(millisecondsSince(start) / count);
        direct.release();
        start = bench::threadCpuMilliseconds();
        for (int i = 0; i < count; ++i) {
            const std::string text = textFor(nextText + i);
            host::MarkedText out;
            host::markText(text.c_str(), languageOf(nextText + i), &out);
        }
        markTimes.push_back(millisecondsSince(start) / count);
        nextText += count;
    }
    gx::Device::setTextLanguageSource({});
    const double create = bench::median(createTimes);
    const double createRef = bench::median(createDirect);
    const double marking = bench::median(markTimes);
    const double ratio = pairedRatio(createTimes, createDirect);
    std::printf("%d labels in their own languages: create %.4f ms, direct of the same marked strings %.4f ms, "
                "ratio %.2f; marking alone %.4f ms a label (%.0f %% of a label)\n",
                count, create, createRef, ratio, marking, 100.0 * marking / create);
    drain();
    return !(ratio > kTarget);
}

// Unchanging labels drawn `frames` times: prints the line and answers
// whether they rendered no text.
bool measureUnchangingLabels(int frames, long firstText)
{
    unsigned long long renderings = 0;
    {
        LabelScene scene(kStaticLabels, firstText);
        LabelScene::drawFrame();
        const unsigned long long before = gx::device_detail::textBitmapsDrawn();
        const auto start = bench::threadCpuMilliseconds();
        for (int frame = 0; frame < frames; ++frame)
            LabelScene::drawFrame();
        const double frameMs = millisecondsSince(start) / frames;
        renderings = gx::device_detail::textBitmapsDrawn() - before;
        std::printf("%d unchanging labels: %.3f ms a frame, %llu text renderings in %d frames\n", kStaticLabels,
                    frameMs, renderings, frames);
    }
    drain();
    return renderings == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application's memory set-up, as its main makes it.
    host::setMemoryPolicy();
    bench::Args args;
    const int exitCode = bench::parseArgs(argc, argv, "gx_label_bench", {100, 500}, args);
    if (exitCode >= 0)
        return exitCode;

    const std::unique_ptr<host::Surface> surface = bench::startHeadlessDirector(kWidth, kHeight, "gx label benchmark");
    if (!surface)
        return 1;
    gx::Director* director = gx::Director::getInstance();

    DirectText direct;
    // Fonts and caches warm for both sides.
    for (int i = 0; i < int(texts().size()); ++i)
        direct.render(textFor(i), size_t(i));
    direct.release();
    {
        LabelScene warm(int(texts().size()), 0);
        LabelScene::drawFrame();
    }
    drain();

    std::printf("label benchmark: %d x %d headless, %s, %.0f-point system-font labels in 7 languages, %d frames\n",
                kWidth, kHeight, reinterpret_cast<const char*>(glGetString(GL_RENDERER)), kFontSize, args.frames);
    std::printf("main-thread CPU ms per label (medians), ratio: median of each run's to the direct run beside "
                "it;\ndirect: the same strings with Pango, Cairo and glTexImage2D, a texture "
                "per label;\nno interface language, so neither side inserts language marks\n");
    std::printf("%7s | %10s %10s %6s | %10s %10s %6s | %8s\n", "labels", "create ms", "direct ms", "ratio",
                "change ms", "direct ms", "ratio", "draw ms");

    bool held = true;
    long nextText = 1000;
    for (int count : args.counts)
        held = measureLabels(count, args.frames, direct, nextText) && held;
    held = measureMarkedLabels(args.counts.front(), direct, nextText) && held;
    held = measureUnchangingLabels(args.frames, nextText) && held;

    if (!held)
        std::printf("FAILED: a label costs more than %.1f times the direct rendering, or unchanging labels render\n",
                    kTarget);
    director->end();
    director->mainLoop();
    drain();
    return held ? 0 : 1;
}
