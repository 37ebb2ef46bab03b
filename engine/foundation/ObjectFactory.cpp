#include "foundation/ObjectFactory.h"

#include <new>

namespace gx {

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : typeName(type), createFunction(ins)
{
    if (ObjectFactory* factory = ObjectFactory::getInstance())
        factory->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const TInfo& other) = default;

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& other) = default;

ObjectFactory::TInfo::~TInfo()
{
    typeName.clear();
    createFunction = nullptr;
    createFunctionObject = nullptr;
}

ObjectFactory* ObjectFactory::getInstance()
{
    // Registrations run from static initialisers in other translation
    // units, so the factory is made on first use rather than as a global.
    static ObjectFactory* factory = new (std::nothrow) ObjectFactory();
    return factory;
}

ObjectFactory::ObjectFactory()
{
    _typeMap.max_load_factor(1.0f);
}

ObjectFactory::~ObjectFactory()
{
    _typeMap.clear();
}

void ObjectFactory::registerType(const TInfo& info)
{
    _typeMap.emplace(info.typeName, info);
}

const ObjectFactory::TInfo* ObjectFactory::findType(const std::string& type) const
{
    auto it = _typeMap.find(type);
    return it == _typeMap.end() ? nullptr : &it->second;
}

}  // namespace gx
