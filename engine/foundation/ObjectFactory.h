// A process-wide table from class names to creation functions.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace gx {

class Ref;

class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    // A registration record. Constructing one with a name and a creation
    // function registers a copy of it; when the name is already registered
    // the first registration stays.
    struct TInfo {
        TInfo(const std::string& type, Instance ins);
        TInfo(const TInfo& other);
        TInfo& operator=(const TInfo& other);
        ~TInfo();

        std::string typeName;
        Instance createFunction = nullptr;  // returns a new, autoreleased object
        InstanceFunc createFunctionObject;  // empty in every registration here
    };

    // The factory, created empty on first use (null only when that
    // allocation fails).
    static ObjectFactory* getInstance();

    virtual ~ObjectFactory();

    // Adds the record under its name unless the name is taken.
    void registerType(const TInfo& info);
    // The record registered under `type`, or null.
    const TInfo* findType(const std::string& type) const;

private:
    ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    std::unordered_map<std::string, TInfo> _typeMap;
};

}  // namespace gx
