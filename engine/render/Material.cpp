/*
 * Keeps a material's values in one map per type and looks them up by name, with a fallback for
 * names not set. The maps are independent, so one name can hold a colour and a float at once.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(Shader* shader) : shader_(shader ? shader : Shader::Standard()) {
    name = "New Material";
    colors_.emplace("_Color", Color::white());
}

// The Object base is built fresh, so the name is copied by hand. A new member has to be added here
// and in CopyPropertiesFromMaterial. Textures are shared with the source, not duplicated.
Material::Material(const Material& other)
    : Object(),
      enableInstancing(other.enableInstancing),
      shader_(other.shader_),
      renderQueue_(other.renderQueue_),
      colors_(other.colors_),
      floats_(other.floats_),
      vectors_(other.vectors_),
      textures_(other.textures_),
      keywords_(other.keywords_) {
    name = other.name;
}

void Material::SetShader(Shader* shader) { shader_ = shader ? shader : Shader::Standard(); }

bool Material::HasProperty(std::string_view name) const {
    return HasColor(name) || HasFloat(name) || HasVector(name) || HasTexture(name);
}

Color Material::GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it != colors_.end() ? it->second : Color::clear();
}

float Material::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it != floats_.end() ? it->second : 0.0f;
}

int Material::GetInt(std::string_view name) const {
    float f = GetFloat(name);
    // Saturate: a float property can hold anything, the int conversion must stay defined.
    if (!(f == f)) return 0;
    // The largest float below 2^31 is 2147483520, so smaller values fit an int. The cast then
    // truncates towards zero: 2.9 gives 2, -2.9 gives -2.
    if (f >= 2147483520.0f) return 2147483647;
    if (f <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(f);
}

Vector4 Material::GetVector(std::string_view name) const {
    auto it = vectors_.find(name);
    return it != vectors_.end() ? it->second : Vector4();
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it != textures_.end() ? it->second : nullptr;
}

void Material::DisableKeyword(std::string_view keyword) {
    auto it = keywords_.find(keyword);
    if (it != keywords_.end()) keywords_.erase(it);
}

void Material::CopyPropertiesFromMaterial(const Material& other) {
    if (&other == this) return;
    // Whole maps are replaced, not merged: a property that only this material had is gone
    // afterwards.
    colors_ = other.colors_;
    floats_ = other.floats_;
    vectors_ = other.vectors_;
    textures_ = other.textures_;
    keywords_ = other.keywords_;
    renderQueue_ = other.renderQueue_;
    enableInstancing = other.enableInstancing;
}

}  // namespace engine
