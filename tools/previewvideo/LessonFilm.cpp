#include "tools/previewvideo/LessonFilm.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include <GLES2/gl2.h>

#include "core/Global.h"
#include "core/HostBridge.h"
#include "core/ZipExtractor.h"
#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "host/Surface.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "tools/bench/BenchGLView.h"
#include "tools/bench/SilentHost.h"
#include "tools/bench/SilentSound.h"
#include "tools/lessonkit/Course.h"
#include "tools/previewvideo/VideoEncoder.h"
#include "tutorials/player/LessonPlayer.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace previewvideo {

namespace {

namespace fs = std::filesystem;

// The lesson's design size, which the players lay themselves out for.
constexpr float kDesignWidth = 1334;
constexpr float kDesignHeight = 750;
// The side of the surface's corner a run that is not filmed draws into.
constexpr float kUnfilmedSize = 8;
// The clock's step while the film leaves time out.
constexpr float kLeftOutStep = 0.1f;
// Lesson time after which a lesson that has not ended is given up.
constexpr float kLongestLesson = 900;
// The film is planned for this share of the frames it may have, so that the
// filming run, whose frames are shorter, stays inside them.
constexpr float kPlanMargin = 0.95f;

// One run through the lesson, in film frames at the speed it was played:
// those where the watch cursor rests (at most `restSeconds` of each rest are
// kept), the others, and both counts as each played step was done.
struct Run {
    struct Mark {
        int rest = 0;
        int other = 0;
    };
    int rest = 0;
    int other = 0;
    std::vector<Mark> stepsDone;
    bool ended = false;
};

// How the film tells the lesson: its speed, and the played steps it shows
// (all of them when `steps` is 0).
struct Plan {
    float speed = 1;
    int steps = 0;
};

Plan planFilm(const Run& run, const FilmSettings& settings)
{
    const float fps = static_cast<float>(settings.framesPerSecond);
    const float budget = (settings.longestSeconds - settings.endSeconds) * fps * kPlanMargin;
    const float tail = settings.restSeconds * fps;  // a cut film shows the last step's result a moment
    const auto length = [](const Run::Mark& at, float speed) {
        return static_cast<float>(at.rest) + static_cast<float>(at.other) / speed;
    };
    const Run::Mark whole{run.rest, run.other};
    Plan plan;
    if (length(whole, 1) <= budget)
        return plan;
    if (budget > static_cast<float>(run.rest)) {
        plan.speed = static_cast<float>(run.other) / (budget - static_cast<float>(run.rest));
        if (plan.speed <= settings.fastestSpeed)
            return plan;
    }
    plan.speed = settings.fastestSpeed;
    plan.steps = 1;
    for (size_t k = 0; k < run.stepsDone.size(); ++k)
        if (length(run.stepsDone[k], plan.speed) + tail <= budget)
            plan.steps = static_cast<int>(k + 1);
    return plan;
}

// Where the watch cursor rests before it moves (the time the explanation is
// given): from the frame a step takes input until the cursor leaves its
// place or the step is done (keys pressed).
class CursorRest {
public:
    // Whether the cursor rests in this frame.
    bool resting(const LessonPlayer& player, bool ended)
    {
        const bool ready = !ended && player.interactionReady();
        const gx::Node* cursor = player.contentLayer()->getChildByTag(PlayerTags::kCursorTag);
        const gx::Vec2 at = cursor ? cursor->getPosition() : gx::Vec2::ZERO;
        if (ready && !_wasReady) {
            _step = player.currentStep();
            _at = at;
            kept = 0;
        }
        _wasReady = ready;
        return ready && player.currentStep() == _step && at.distance(_at) < 0.01f;
    }

    int kept = 0;  // frames of this rest in the film

private:
    bool _wasReady = false;
    int _step = 0;
    gx::Vec2 _at;
};

class Filming {
public:
    Filming(const LessonToFilm& lesson, const FilmSettings& settings) : _lesson(lesson), _settings(settings) {}

    bool setUp(std::string* error);
    // Plays the lesson from its start at `speed` and fills `run`; with an
    // encoder, films it as `plan` says (the frames go to the encoder).
    bool play(float speed, const Plan* plan, VideoEncoder* encoder, Run* run, std::string* error);
    void tearDown();

    int playedSteps() const { return _playedSteps; }

private:
    LessonPlayer* startPlayer(bool filmed);
    LessonPlayer* runningPlayer() const;
    // The frame drawn; false when it cannot be read.
    bool readFrame(std::vector<uint8_t>* pixels) const;

    const LessonToFilm& _lesson;
    const FilmSettings& _settings;
    std::unique_ptr<host::Surface> _surface;
    gx::Director* _director = nullptr;
    bench::SilentSound _silence;
    bench::SilentHost _host;
    double _clockMs = 1.0e6;
    int _playedSteps = 0;
};

bool Filming::setUp(std::string* error)
{
    const std::string writable = _lesson.workFolder + "/writable/";
    fs::create_directories(writable);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->setSearchPaths({fs::absolute(_lesson.package).string() + "/"});
    files->setWritablePath(writable);

    Global* global = Global::getInstance();
    global->course = _lesson.course;
    global->chapter = _lesson.chapter;
    global->lesson = _lesson.lesson;
    if (Global::lessonNeedsDownload(_lesson.course, _lesson.chapter, _lesson.lesson)) {
        // Unpacked where a download puts it.
        const std::string name = lessonkit::packageName(_lesson.course, _lesson.chapter, _lesson.lesson);
        ZipExtractor zip;
        if (!zip.open(_lesson.site + "/" + name + ".zip") || !zip.extractAll(Global::lessonFolder(name))) {
            *error = name + ".zip: cannot be unpacked: " + zip.error();
            return false;
        }
    }

    _surface = bench::startHeadlessDirector(_settings.width, _settings.height, "previewvideo");
    if (!_surface) {
        *error = "no headless GL surface";
        return false;
    }
    _director = gx::Director::getInstance();

    HostBridge::set(&_host);
    global->setSoundOutput(&_silence);
    global->setClock([this] { return static_cast<std::int64_t>(_clockMs); });
    LessonPlayer::setMusicStopper([] {});
    global->switchLanguage("en");
    global->statusTip = 0;
    global->statusPlay = 1;
    global->progress().setStatusPlay(1);
    return true;
}

void Filming::tearDown()
{
    Global* global = Global::getInstance();
    HostBridge::set(nullptr);
    global->setSoundOutput(nullptr);
    global->setClock(nullptr);
    LessonPlayer::setMusicStopper(nullptr);
    if (_director) {
        _director->end();
        _director->mainLoop();
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    _surface.reset();
}

LessonPlayer* Filming::runningPlayer() const
{
    return dynamic_cast<LessonPlayer*>(_director->getRunningScene());
}

LessonPlayer* Filming::startPlayer(bool filmed)
{
    // The phone's design, drawn at the film's size; a run that is not filmed
    // draws into a few pixels only (the lesson lays itself out the same).
    gx::GLView* view = _director->getOpenGLView();
    view->setFrameSize(filmed ? static_cast<float>(_settings.width) : kUnfilmedSize,
                       filmed ? static_cast<float>(_settings.height) : kUnfilmedSize);
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, gx::ResolutionPolicy::EXACT_FIT);
    Global* global = Global::getInstance();
    global->course = _lesson.course;
    global->chapter = _lesson.chapter;
    global->lesson = _lesson.lesson;
    global->lessonEndShown = false;
    global->lessonPlayerActive = false;
    global->panelOpen = 0;
    StepAnimationEngine::getInstance()->dragFrameShown = 0;
    if (_director->getRunningScene()) {
        // The earlier run's player goes, with its sheets, before the next.
        _director->replaceScene(gx::Scene::create());
        _director->mainLoop(kLeftOutStep);
        _director->mainLoop(kLeftOutStep);
    }
    gx::Scene* player = Global::lessonNeedsDownload(_lesson.course, _lesson.chapter, _lesson.lesson)
                            ? static_cast<gx::Scene*>(SwiftUISceanView::create())
                            : static_cast<gx::Scene*>(SceanView::create());
    if (!player)
        return nullptr;
    if (_director->getRunningScene())
        _director->replaceScene(player);
    else
        _director->runWithScene(player);
    return static_cast<LessonPlayer*>(player);
}

bool Filming::play(float speed, const Plan* plan, VideoEncoder* encoder, Run* run, std::string* error)
{
    LessonPlayer* player = startPlayer(encoder != nullptr);
    if (!player || !player->lessonData() || !player->lessonData()->isPlayable()) {
        *error = "the lesson cannot be played";
        return false;
    }
    const float fps = static_cast<float>(_settings.framesPerSecond);
    const float frame = speed / fps;
    const int restFrames = static_cast<int>(std::lround(_settings.restSeconds * fps));
    const int budget = static_cast<int>((_settings.longestSeconds - _settings.endSeconds) * fps);
    CursorRest rest;
    int stepsDone = 0;
    int tailFrames = -1;  // frames still to film after the plan's last step; -1 until it is done
    std::vector<uint8_t> last;
    float dt = frame;
    for (float t = 0; t < kLongestLesson; t += dt) {
        _director->mainLoop(dt);
        _clockMs += static_cast<double>(dt) * 1000.0;
        player = runningPlayer();
        if (!player || !player->lessonData()) {
            *error = "the lesson player left the lesson";
            return false;
        }
        _playedSteps = player->stepCount() - 1;
        while (stepsDone < player->currentStep() - 1) {
            ++stepsDone;
            run->stepsDone.push_back({run->rest, run->other});
            if (plan && plan->steps > 0 && stepsDone == plan->steps)
                tailFrames = restFrames;
        }
        const bool ended = Global::getInstance()->lessonEndShown;
        const bool resting = rest.resting(*player, ended);
        // Past the rest the film keeps, time goes on unfilmed.
        const bool leftOut = resting && rest.kept >= restFrames;
        dt = leftOut ? std::max(frame, kLeftOutStep) : frame;
        if (leftOut)
            continue;
        if (resting) {
            ++rest.kept;
            ++run->rest;
        } else {
            ++run->other;
        }
        if (encoder && !(readFrame(&last) && encoder->push(last.data()))) {
            *error = "the encoder takes no more frames";
            return false;
        }
        if (ended) {
            run->ended = true;
            break;
        }
        if ((tailFrames >= 0 && tailFrames-- == 0) || (encoder && encoder->frames() >= budget))
            break;
    }
    if (!encoder) {
        if (!run->ended)
            *error = "the lesson does not end in watch mode";
        return run->ended;
    }
    // The closing screen (or the last step filmed) stays.
    const int shortest = static_cast<int>(std::ceil(_settings.shortestSeconds * fps));
    const int hold = std::max(static_cast<int>(std::lround(_settings.endSeconds * fps)), shortest - encoder->frames());
    for (int i = 0; i < hold; ++i)
        encoder->push(last.data());
    return true;
}

bool Filming::readFrame(std::vector<uint8_t>* pixels) const
{
    // The same buffer each frame, its rows bottom up as OpenGL reads them
    // (the encoder is told so).
    pixels->resize(static_cast<size_t>(_settings.width) * static_cast<size_t>(_settings.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _settings.width, _settings.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

bool filmLesson(const LessonToFilm& lesson, const FilmSettings& settings, FilmReport* report, std::string* error)
{
    Filming filming(lesson, settings);
    bool ok = filming.setUp(error);
    Run measured;
    ok = ok && filming.play(1, nullptr, nullptr, &measured, error);
    const Plan plan = planFilm(measured, settings);
    std::unique_ptr<VideoEncoder> encoder;
    if (ok) {
        VideoEncoder::Settings video;
        video.width = settings.width;
        video.height = settings.height;
        video.framesPerSecond = settings.framesPerSecond;
        video.bitsPerSecond = settings.bitsPerSecond;
        video.bottomRowFirst = true;
        encoder = VideoEncoder::open(lesson.output, video, error);
        ok = encoder != nullptr;
    }
    Run filmed;
    ok = ok && filming.play(plan.speed, &plan, encoder.get(), &filmed, error);
    if (ok) {
        report->seconds = static_cast<float>(encoder->frames()) / static_cast<float>(settings.framesPerSecond);
        report->speed = plan.speed;
        report->steps = filming.playedSteps();
        report->stepsShown = filmed.ended ? report->steps : static_cast<int>(filmed.stepsDone.size());
        ok = encoder->finish(error);
    }
    encoder.reset();
    filming.tearDown();
    return ok;
}

}  // namespace previewvideo
