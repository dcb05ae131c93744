#pragma once
// Shader: a named way of drawing. Headless there is nothing to compile, so a shader is its
// name and its default render queue; materials refer to one.
//
// Shader::Find hands out one shader per name for the life of the program (a material holds a
// plain pointer safely). Every name the project uses exists: a name seen for the first time is
// made on the spot. An empty name finds nothing.

#include <string>
#include <string_view>

namespace engine {

// The usual queue bands: opaque geometry draws first, then alpha-tested, then transparent.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

class Shader {
public:
    // Null for an empty name.
    static Shader* Find(std::string_view name);
    // The shader a material gets when none is given.
    static Shader* Standard();

    const std::string& name() const { return name_; }
    // Transparent for names that say so ("Transparent", "UI/", "Sprites/", "Particles/"),
    // else Geometry.
    int renderQueue() const { return renderQueue_; }

    Shader(std::string name, int renderQueue) : name_(std::move(name)), renderQueue_(renderQueue) {}

private:
    std::string name_;
    int renderQueue_;
};

}  // namespace engine
