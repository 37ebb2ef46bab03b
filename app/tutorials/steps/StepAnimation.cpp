/*
 * Reads typed values out of a step's dictionary in two strengths. The plain readings fall back to
 * an empty value, while the checked ones also call refuse(), which sets a lasting flag, so a
 * caller can read several keys and test refused() once at the end. find() hides containers from
 * the plain scalar readings; the checked numeric ones look at the stored value themselves, to tell
 * a missing key from one of the wrong type. The two name and type tests at the end also serve the
 * lesson loader and the engine.
 */
#include "tutorials/steps/StepAnimation.h"

#include <cmath>

#include "foundation/Log.h"
#include "foundation/StringUtils.h"

namespace {

// The point of a text, when it is one within the coordinate limit.
bool parsePoint(const std::string& text, gx::Vec2* point)
{
    std::vector<std::string> pieces;
    // The form is tested first because pointFromString() returns nothing but a point and so cannot
    // report a malformed text.
    if (!gx::splitPairInBraces(text, pieces))
        return false;
    const gx::Vec2 p = gx::pointFromString(text);
    // The finite test is needed beside the limit: a comparison with NaN is false, so NaN would
    // slip past the limit alone. The output is written only on success.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > StepAnimation::kMaxCoordinate ||
        std::fabs(p.y) > StepAnimation::kMaxCoordinate)
        return false;
    *point = p;
    return true;
}

// A value as a log line shows it: numbers short, texts as they are.
std::string describe(const gx::Value& value)
{
    switch (value.getType()) {
    case gx::Value::Type::STRING:
        return value.asString();
    case gx::Value::Type::FLOAT:
    case gx::Value::Type::DOUBLE:
        return gx::StringUtils::format("%g", value.asDouble());
    default:
        return isContainer(value) ? std::string("a list") : value.asString();
    }
}

}  // namespace

const gx::Value* StepAnimation::find(const char* key) const
{
    const auto found = _values.find(key);
    if (found == _values.end() || isContainer(found->second))
        return nullptr;
    // Points into _values, so it must not be kept across a set() of the same key.
    return &found->second;
}

std::string StepAnimation::text(const char* key) const
{
    const gx::Value* value = find(key);
    return value ? value->asString() : std::string();
}

int StepAnimation::integer(const char* key) const
{
    const gx::Value* value = find(key);
    return value ? value->asInt() : 0;
}

float StepAnimation::number(const char* key) const
{
    const gx::Value* value = find(key);
    const float v = value ? value->asFloat() : 0.0f;
    return std::isfinite(v) ? v : 0.0f;
}

bool StepAnimation::flag(const char* key) const
{
    const gx::Value* value = find(key);
    return value && value->asBool();
}

gx::Vec2 StepAnimation::point(const char* key) const
{
    const std::string value = text(key);
    gx::Vec2 p;
    if (value.empty() || parsePoint(value, &p))
        return p;
    gx::log("StepAnimation: \"%s\" (%s) is not a point; the origin is used", key, value.c_str());
    return gx::Vec2::ZERO;
}

std::vector<std::string> StepAnimation::list(const char* key) const
{
    std::vector<std::string> texts;
    const auto found = _values.find(key);
    if (found == _values.end() || found->second.getType() != gx::Value::Type::VECTOR)
        return texts;
    // A container item becomes an empty text instead of being dropped, so the later items keep
    // their indexes and still match parallel lists.
    for (const gx::Value& item : found->second.asValueVector())
        texts.push_back(isContainer(item) ? std::string() : item.asString());
    return texts;
}

void StepAnimation::refuse(const std::string& why) const
{
    if (!_refused) {
        // text() is a plain reading that cannot refuse, so this does not call back into refuse().
        const std::string kind = text("aniType");
        if (kind.empty())
            gx::log("StepAnimation: %s; the animation is skipped", why.c_str());
        else
            gx::log("StepAnimation: \"%s\" animation: %s; it is skipped", kind.c_str(), why.c_str());
    }
    _refused = true;
}

int StepAnimation::integerIn(const char* key, int low, int high) const
{
    const auto found = _values.find(key);
    // A missing key is not refused. It reads as 0 when the range holds 0, otherwise as the lower
    // bound: for 1 to 200 it gives 1.
    if (found == _values.end())
        return low <= 0 && 0 <= high ? 0 : low;
    if (isContainer(found->second)) {
        refuse(std::string("\"") + key + "\" is not a number");
        return low;
    }
    // Read wide, so that a value beyond the int range is seen as such.
    const double v = found->second.asDouble();
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(v >= low && v <= high)) {
        refuse(gx::StringUtils::format("\"%s\" (%s) is not between %d and %d", key, describe(found->second).c_str(),
                                       low, high));
        return low;
    }
    return found->second.asInt();
}

int StepAnimation::coordinate(const char* key) const
{
    const int limit = static_cast<int>(kMaxCoordinate);
    return integerIn(key, -limit, limit);
}

float StepAnimation::numberIn(const char* key, float low, float high) const
{
    const auto found = _values.find(key);
    if (found == _values.end())
        return low <= 0.0f && 0.0f <= high ? 0.0f : low;
    // Turning a container into NaN lets the single range test below refuse it along with numbers
    // out of range.
    const double v = isContainer(found->second) ? NAN : found->second.asDouble();
    if (!(v >= low && v <= high)) {
        refuse(gx::StringUtils::format("\"%s\" (%s) is not a number between %g and %g", key,
                                       describe(found->second).c_str(), static_cast<double>(low),
                                       static_cast<double>(high)));
        return low;
    }
    return static_cast<float>(v);
}

std::vector<std::string> StepAnimation::items(const char* key) const
{
    std::vector<std::string> texts = list(key);
    // A list that is too long is refused whole, not cut: 200 items pass, 201 give an empty list.
    if (texts.size() > static_cast<size_t>(kMaxItems)) {
        refuse(gx::StringUtils::format("\"%s\" has %zu items, more than %d", key, texts.size(), kMaxItems));
        texts.clear();
    }
    return texts;
}

std::vector<gx::Vec2> StepAnimation::points(const char* key, size_t size) const
{
    const std::vector<std::string> texts = list(key);
    std::vector<gx::Vec2> result;
    // With a size of 3, a list of five points passes and its last two are never parsed, so a bad
    // text there does not refuse the dictionary.
    if (texts.size() < size) {
        refuse(gx::StringUtils::format("\"%s\" has %zu points for %zu images", key, texts.size(), size));
        return result;
    }
    for (size_t i = 0; i < size; ++i) {
        gx::Vec2 p;
        if (!parsePoint(texts[i], &p)) {
            refuse(gx::StringUtils::format("\"%s\" item %zu (%s) is not a point", key, i + 1, texts[i].c_str()));
            // Drops the points already read, so the result holds either exactly `size` points or
            // none.
            return {};
        }
        result.push_back(p);
    }
    return result;
}

bool isContainer(const gx::Value& value)
{
    const gx::Value::Type type = value.getType();
    return type == gx::Value::Type::VECTOR || type == gx::Value::Type::MAP || type == gx::Value::Type::INT_KEY_MAP;
}

bool isPlainFileName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
        // be negative there and be taken for control characters.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}
