// The files of one lesson as the players find them: the application package
// for a built-in lesson, its zip package on the site for a downloaded one
// (which also sees the package's shared images).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "tools/lessonkit/Builder.h"
#include "tools/resource-check/Check.h"

namespace rescheck {

// Reads a whole file; false when it cannot be read.
bool readBytes(const std::string& path, std::string* out);

class LessonFiles {
public:
    virtual ~LessonFiles() = default;
    virtual bool has(const std::string& name) const = 0;
    virtual bool read(const std::string& name, std::string* bytes) const = 0;
};

class PackageFiles : public LessonFiles {
public:
    explicit PackageFiles(std::string folder) : _folder(std::move(folder)) {}
    bool has(const std::string& name) const override;
    bool read(const std::string& name, std::string* bytes) const override;

private:
    std::string _folder;
};

class ZipFiles : public LessonFiles {
public:
    ZipFiles(std::map<std::string, std::string> entries, const LessonFiles& package)
        : _entries(std::move(entries)), _package(package)
    {}
    bool has(const std::string& name) const override;
    bool read(const std::string& name, std::string* bytes) const override;

private:
    std::map<std::string, std::string> _entries;
    const LessonFiles& _package;
};

// Reads every entry of a zip archive. False with a reason for an archive
// that cannot be read.
bool readZip(const std::string& path, std::map<std::string, std::string>* entries, std::string* error);

// Runs `check` on every lesson of the courses' outlines with the files the
// players find it in (`file`: its source, relative to the sources folder),
// a few lessons at a time; the problems each lesson adds come out in the
// lessons' order. A downloaded lesson whose zip package cannot be read is
// left to the lessons check, which says why.
using LessonCheck = std::function<void(const std::string& file, const lessonkit::LessonPlace& place,
                                       const LessonFiles& files, Problems& problems)>;
void forEachLesson(const Inputs& inputs, Problems& problems, const LessonCheck& check);

}  // namespace rescheck
