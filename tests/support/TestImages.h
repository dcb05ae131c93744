#pragma once
// Small encoded images for tests and the local servers: one colour over the whole picture, so
// that a decoder's output is easy to check pixel by pixel.

#include <cstdint>
#include <string>

namespace engine::testing {

struct SolidColour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// An 8-bit RGBA PNG of `width` x `height` pixels.
std::string SolidPng(int width, int height, SolidColour colour);
// A baseline JPEG (quality 95) of `width` x `height` pixels.
std::string SolidJpeg(int width, int height, SolidColour colour);

}  // namespace engine::testing
