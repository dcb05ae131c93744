#pragma once
// The numeric texture-format codes that configuration and the publisher's loaders use, and the
// engine's format for each. One table serves both directions; a code that is not in it names a
// format this engine cannot hold (a compressed one, say), and the caller decompresses instead.
//
//   code  format        code  format
//   1     Alpha8        14    BGRA32
//   3     RGB24         18    RFloat
//   4     RGBA32        20    RGBAFloat
//   5     ARGB32        63    R8
//   7     RGB565        72    RG32 (two channels of 16 bits)
//   13    RGBA4444

#include <optional>

#include "engine/render/Texture2D.h"

namespace engine {

// The code of the two-channel 16-bit format.
inline constexpr int kTextureFormatCodeRG32 = 72;

// The engine's format of a code; none for a code the engine cannot hold.
std::optional<TextureFormat> TextureFormatFromCode(int code);
// The code of an engine format.
int TextureFormatCode(TextureFormat format);

}  // namespace engine
