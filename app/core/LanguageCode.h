// The seven interface languages and the choice of one for the device.
#pragma once

#include <string>

#include "core/InterfaceLanguages.h"
#include "platform/Application.h"

// The interface language for a device language: Chinese "cn", French "fr",
// German "de", Spanish "es", Japanese "ja", Arabic "ar", and "en" for every
// other language.
std::string languageCodeForDevice(gx::SystemLanguage language);
