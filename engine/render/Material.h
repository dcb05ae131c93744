#pragma once
// Material: a shader and the named values it draws with (colours, floats, vectors, textures),
// a render queue and the instancing switch.
//
// Materials are assets shared by std::shared_ptr: renderers hold their shared materials that
// way, and a material's identity (its address) can key a map. The copy constructor makes an
// independent material with the same shader, values, queue and switch (a renderer's own
// material on first use, a shared copy per source material).
//
// Property look-ups are by exact, case-sensitive name. A missing property reads as the
// type's zero (transparent black for colours, null for textures). Every material starts with "_Color"
// white, the tint of the standard shader; color() and mainTexture() are "_Color" and
// "_MainTex".

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class Material : public Object {
public:
    // Null means the standard shader.
    explicit Material(Shader* shader = nullptr);
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    Shader* shader() const { return shader_; }
    // Null keeps the standard shader. A queue that followed the old shader follows the new one.
    void SetShader(Shader* shader);

    // The queue set with SetRenderQueue, or the shader's when none was set (-1).
    int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue(); }
    void SetRenderQueue(int queue) { renderQueue_ = queue < 0 ? -1 : queue; }

    bool enableInstancing = false;

    // Any property of that name, of any type.
    bool HasProperty(std::string_view name) const;
    bool HasColor(std::string_view name) const { return colors_.count(name) > 0; }
    bool HasFloat(std::string_view name) const { return floats_.count(name) > 0; }
    bool HasVector(std::string_view name) const { return vectors_.count(name) > 0; }
    bool HasTexture(std::string_view name) const { return textures_.count(name) > 0; }

    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color value) { Put(colors_, name, value); }
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value) { Put(floats_, name, value); }
    // Integers are kept as floats, as shaders see them.
    int GetInt(std::string_view name) const;
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    Vector4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value) { Put(vectors_, name, value); }
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture) { Put(textures_, name, std::move(texture)); }

    Color color() const { return GetColor("_Color"); }
    void SetColor(Color value) { SetColor("_Color", value); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }

    void EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const { return keywords_.count(keyword) > 0; }

    // Takes every property, keyword, the queue and the switch of `other` (shader and name stay).
    void CopyPropertiesFromMaterial(const Material& other);

    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectors_; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return textures_; }

private:
    template <class Map, class V>
    static void Put(Map& map, std::string_view name, V&& value) {
        auto it = map.find(name);
        if (it != map.end()) {
            it->second = std::forward<V>(value);
        } else {
            map.emplace(std::string(name), std::forward<V>(value));
        }
    }

    Shader* shader_;
    int renderQueue_ = -1;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
};

}  // namespace engine
