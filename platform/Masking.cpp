/*
 * Forwards both masking calls to the engine, adding no rules of its own.
 */
#include "platform/Masking.h"

#include "engine/log/Masking.h"

namespace platform {

std::string Mask(std::string_view secret) { return engine::Mask(secret); }

std::string MaskUrl(std::string_view url) { return engine::MaskUrl(url); }

}  // namespace platform
