// The downloads of lesson packages: Global::downloadAndEnterTutorial (the
// lesson lists) and Global::downloadAndReplaceTutorial (the next lesson of a
// lesson player).
#include "core/Global.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "core/CourseModel.h"
#include "core/GlobalSceanView.h"
#include "core/HostSettings.h"
#include "core/ScreenRegistry.h"
#include "core/TextIds.h"
#include "core/ZipExtractor.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/Scheduler.h"
#include "host/HttpSession.h"
#include "host/Paths.h"
#include "platform/FileUtils.h"
#include "platform/network/Downloader.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/TransitionScene.h"
#include "scene/actions/ActionProgressTimer.h"
#include "text/Label.h"

namespace {

constexpr float kRingStartSeconds = 0.3f;
constexpr float kEnterRingStart = 10.0f;
constexpr float kReplaceRingStart = 15.0f;
constexpr float kProgressSeconds = 0.3f;
constexpr float kCrossFadeSeconds = 0.3f;

// The node is still shown in its scene. The download holds a reference to
// it, so asking is safe after its scene has gone.
bool inScene(const gx::Node* node)
{
    return node && node->getParent() && node->isRunning();
}

// Received × 100 ÷ expected, truncated; 0 when the server gave no size.
float percentOf(std::int64_t received, std::int64_t expected)
{
    if (expected <= 0 || received < 0)
        return 0.0f;
    return static_cast<float>(received * 100 / expected);
}

void hideRing(gx::ProgressTimer* ring)
{
    if (!ring)
        return;
    ring->stopAllActions();
    ring->setVisible(false);
}

// A package of a lesson, or the resume data a downloader keeps beside one.
bool isPackageLeftover(const char* name)
{
    std::string stem = name;
    const std::string resume = gx::network::DownloaderHints().tempFileNameSuffix;
    if (!resume.empty() && stem.size() > resume.size() &&
        stem.compare(stem.size() - resume.size(), resume.size(), resume) == 0)
        stem.resize(stem.size() - resume.size());
    const std::string zip = ".zip";
    if (stem.size() <= zip.size() || stem.compare(stem.size() - zip.size(), zip.size(), zip) != 0)
        return false;
    stem.resize(stem.size() - zip.size());
    return CourseModel::isPackageName(stem);
}

void openLesson()
{
    gx::Scene* handOver = ScreenRegistry::create(Screen::Switch, 0);
    if (!handOver)
        return;
    if (gx::TransitionCrossFade* fade = gx::TransitionCrossFade::create(kCrossFadeSeconds, handOver))
        gx::Director::getInstance()->replaceScene(fade);
}

}  // namespace

// What the handlers of one download keep.
struct Global::Download {
    Download(bool replaceVariant, const std::string& packageName, gx::ProgressTimer* progressRing,
             gx::Label* progressLabel)
        : replace(replaceVariant), name(packageName), ring(progressRing), label(progressLabel)
    {
        if (ring)
            ring->retain();
        if (label)
            label->retain();
    }
    ~Download()
    {
        if (ring)
            ring->release();
        if (label)
            label->release();
    }
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    const bool replace;
    const std::string name;
    gx::ProgressTimer* const ring;
    gx::Label* const label;
    std::string storagePath;
    std::string savedText;
    std::int64_t visitToken = 0;
    // The lesson whose package this is, as Global named it at the start.
    int course = 0;
    int chapter = 0;
    int lesson = 0;

    // Unpacks the zip into the lesson folder and removes the zip; false when
    // the package was refused (the zip is removed all the same).
    bool unpack() const
    {
        ZipExtractor extractor;
        const bool unpacked = extractor.open(storagePath) && extractor.extractAll(Global::lessonFolder(name));
        gx::FileUtils::getInstance()->removeFile(storagePath);
        return unpacked;
    }

    void restoreLabel() const
    {
        if (label)
            label->setString(savedText);
    }
};

std::string Global::contentAddress(const std::string& file) const
{
    const HostSettings& settings = _services.settings ? *_services.settings : HostSettings::shared();
    return settings.contentServer(isNotChinese) + file;
}

std::string Global::lessonFolder(const std::string& packageName)
{
    return gx::FileUtils::getInstance()->getWritablePath() + packageName + "/";
}

void Global::downloadAndEnterTutorial(const std::string& name, gx::ProgressTimer* ring, gx::Label* label)
{
    if (downloading)
        return;
    downloading = true;
    auto download = std::make_shared<Download>(false, name, ring, label);
    if (label) {
        download->savedText = label->getString();
        label->setString(text(kTextDownloading));
    }
    if (ring) {
        ring->setVisible(true);
        ring->stopAllActions();
        ring->runAction(gx::ProgressTo::create(kRingStartSeconds, kEnterRingStart));
    }
    startDownload(download);
}

void Global::downloadAndReplaceTutorial(const std::string& name, gx::Label* label, gx::ProgressTimer* ring)
{
    if (downloading)
        return;
    downloading = true;
    auto download = std::make_shared<Download>(true, name, ring, label);
    if (label && lessonEndShown) {
        download->savedText = label->getString();
        label->setString(text(kTextDownloading));
    }
    if (ring) {
        ring->setVisible(true);
        ring->stopAllActions();
        ring->runAction(gx::ProgressTo::create(kRingStartSeconds, kReplaceRingStart));
    }
    download->visitToken = lessonStartMillis;
    startDownload(download);
}

void Global::startDownload(const std::shared_ptr<Download>& download)
{
    download->course = course;
    download->chapter = chapter;
    download->lesson = lesson;
    download->storagePath = gx::FileUtils::getInstance()->getWritablePath() + download->name + ".zip";
    _downloadPath = download->storagePath;
    const std::string address = contentAddress(download->name + ".zip");
    if (_finishedDownloader)
        _finishedDownloader->reset();
    std::shared_ptr<gx::network::Downloader> downloader = _services.downloader();
    _downloader = downloader;
    // The handlers hold the download (and through it the ring and the
    // label) for as long as the downloader lives.
    const std::shared_ptr<Download>& d = download;

    auto showAlert = [this] { GlobalSceanView::getInstance()->showInfo(text(kTextNetworkError), text(kTextTryAgain)); };
    // The replace variant gives the ring and the label back only while its
    // player still shows the end of the lesson.
    auto restoreAfterReplace = [this](const Download& d) {
        if (d.ring && lessonEndShown) {
            d.restoreLabel();
            hideRing(d.ring);
        }
    };

    downloader->onProgress = [this, d](const gx::network::DownloadTask&, std::int64_t, std::int64_t received,
                                       std::int64_t expected) {
        if (!inScene(d->ring))
            return;
        if (d->replace) {
            if (!lessonEndShown)
                return;
            d->ring->stopAllActions();
            d->ring->runAction(gx::ProgressTo::create(kProgressSeconds, percentOf(received, expected)));
            return;
        }
        if (received == expected)
            d->ring->setVisible(false);
        d->ring->stopAllActions();
        d->ring->setPercentage(percentOf(received, expected));
    };

    downloader->onError = [this, d, showAlert, restoreAfterReplace](const gx::network::DownloadTask&, int errorCode,
                                                                     int, const std::string&) {
        finishDownload();
        if (d->replace) {
            restoreAfterReplace(*d);
            showAlert();
            return;
        }
        // The ring and the label each go back when they are still shown.
        if (inScene(d->ring))
            hideRing(d->ring);
        if (inScene(d->label))
            d->restoreLabel();
        if (errorCode == gx::network::DownloadTask::ERROR_TRANSFER_FAILED)
            showAlert();
    };

    // The hand-over opens Global's current lesson: the downloaded one, also
    // when the learner has gone elsewhere meanwhile (home names no lesson).
    auto enterDownloadedLesson = [this](const Download& d) {
        course = d.course;
        chapter = d.chapter;
        lesson = d.lesson;
        openLesson();
    };

    downloader->onFileSuccess = [this, d, showAlert, restoreAfterReplace,
                                 enterDownloadedLesson](const gx::network::DownloadTask&) {
        finishDownload();
        if (d->replace) {
            // Only the visit of the player that asked: otherwise the zip
            // stays, and the lesson is downloaded again when next opened.
            if (!lessonPlayerActive || lessonStartMillis != d->visitToken)
                return;
            if (d->ring)
                d->ring->setPercentage(100.0f);
            if (!d->unpack()) {
                restoreAfterReplace(*d);
                showAlert();
                return;
            }
            enterDownloadedLesson(*d);
            return;
        }
        // The learner has opened a lesson meanwhile: the zip stays.
        if (lessonPlayerActive)
            return;
        if (inScene(d->ring)) {
            hideRing(d->ring);
            d->restoreLabel();
        }
        if (!d->unpack()) {
            if (inScene(d->label))
                d->restoreLabel();
            showAlert();
            return;
        }
        enterDownloadedLesson(*d);
    };

    downloader->createDownloadFileTask(address, download->storagePath, "");
}

void Global::finishDownload()
{
    downloading = false;
    _downloadPath.clear();
    // The downloader is reporting its end: it goes at the next pass of the
    // main thread's queue (or with the next download, or with Global). The
    // queue holds only a weak reference, so a director that ends first
    // leaves nothing behind.
    if (!_downloader)
        return;
    if (!_finishedDownloader)
        _finishedDownloader = std::make_shared<std::shared_ptr<gx::network::Downloader>>();
    *_finishedDownloader = std::move(_downloader);
    std::weak_ptr<std::shared_ptr<gx::network::Downloader>> finished = _finishedDownloader;
    gx::Director::getInstance()->getScheduler()->performFunctionInGxThread([finished] {
        if (auto slot = finished.lock())
            slot->reset();
    });
}

void Global::cancelDownload()
{
    downloading = false;
    // Its transfer ends with it, reporting nothing, and takes its partial
    // file along; the resume data it leaves beside the package goes too, so
    // that the next download of the lesson starts afresh.
    _downloader.reset();
    if (!_downloadPath.empty())
        ::unlink((_downloadPath + gx::network::DownloaderHints().tempFileNameSuffix).c_str());
    _downloadPath.clear();
}

bool Global::discardLessonFolder(const std::string& packageName)
{
    std::string folder = lessonFolder(packageName);
    folder.pop_back();
    // Out of the way in one step, so that the lesson is missing at once even
    // when removing its files fails or is cut short.
    std::string aside = ZipExtractor::workFolderTemplate(gx::FileUtils::getInstance()->getWritablePath(), packageName,
                                                         ZipExtractor::WorkFolder::Old);
    int error = 0;
    if (!::mkdtemp(aside.data())) {
        error = errno;
    } else if (::rename(folder.c_str(), aside.c_str()) != 0) {
        error = errno;
        ::rmdir(aside.c_str());
    }
    if (error != 0) {
        if (error != ENOENT)
            gx::log("Global: cannot set aside the lesson folder %s: %s", folder.c_str(), std::strerror(error));
        return false;
    }
    gx::log("Global: the lesson in %s cannot be played; it is removed and will be downloaded again", folder.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(aside, ignored);
    return true;
}

void Global::removeStalePartialDownloads()
{
    // The lesson packages arrive in the writable folder, the previews in the
    // caches folder.
    const std::string writable = gx::FileUtils::getInstance()->getWritablePath();
    host::HttpSession::removeStalePartialFiles(writable);
    host::HttpSession::removeStalePartialFiles(host::cachesFolder());
    int removed = host::removeUnheldEntries(writable, host::EntryKind::Folder, [](const char* name) {
        return CourseModel::isPackageName(ZipExtractor::lessonOfWorkFolder(name));
    });
    removed += host::removeUnheldEntries(writable, host::EntryKind::File, isPackageLeftover);
    if (removed > 0)
        gx::log("Global: removed %d leftover%s of lesson downloads in %s", removed, removed == 1 ? "" : "s",
                writable.c_str());
}
