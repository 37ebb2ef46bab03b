/*
 * Builds a config map in memory for the core tests, looping over courses, then chapters, then
 * language codes, so its shape follows CourseModel's own chapter counts and key prefixes.
 */
#include "CoreFixture.h"

#include "core/CourseModel.h"
#include "core/LanguageCode.h"

namespace coretest {

namespace core_fixture {

// The count must not be negative, since the cast to size_t would turn it into a huge size.
gx::ValueVector repeated(int count, int value)
{
    return gx::ValueVector(static_cast<size_t>(count), gx::Value(value));
}

}  // namespace core_fixture

gx::ValueMap makeConfig(int lessons, int steps)
{
    gx::ValueMap config;
    for (int course = 1; course <= CourseModel::kCourseCount; ++course) {
        const std::string prefix = CourseModel::keyPrefix(course);
        const int chapters = CourseModel::info(course)->chapters;
        config[prefix + "quantityOfLessonsOfLeftMenus"] = gx::Value(core_fixture::repeated(chapters, lessons));
        for (int chapter = 1; chapter <= chapters; ++chapter) {
            config[prefix + "quantityOfPagesOfLeftMenu" + std::to_string(chapter)] = gx::Value(core_fixture::repeated(lessons, steps));
            for (const char* code : kLanguageCodes) {
                // Chinese has no code in its key, though its titles keep it: chapter 2 is stored
                // under prefix + "TutorialNameOfMenu2", with first title prefix + "cn 2.1".
                const std::string language = std::string(code) == "cn" ? "" : code;
                gx::ValueVector titles;
                for (int lesson = 1; lesson <= lessons; ++lesson)
                    titles.emplace_back(prefix + code + " " + std::to_string(chapter) + "." + std::to_string(lesson));
                config[prefix + language + "TutorialNameOfMenu" + std::to_string(chapter)] = gx::Value(titles);
            }
        }
    }
    // Always nine entries, whatever chapter counts the courses give.
    config["EnQuantityOfLessonsOfLeftMenus"] = gx::Value(core_fixture::repeated(9, lessons));
    for (const char* code : kLanguageCodes) {
        gx::ValueVector tips;
        for (int tip = 1; tip <= 3; ++tip)
            tips.emplace_back(std::string(code) + " tip " + std::to_string(tip));
        config[std::string(code) == "cn" ? std::string("tips") : std::string("tips_") + code] = gx::Value(tips);
    }
    return config;
}

}  // namespace coretest
