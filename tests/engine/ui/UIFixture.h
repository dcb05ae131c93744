#pragma once
// A clean engine with a 1080x1920 screen and one overlay canvas at scale 1, so that reference
// units are screen pixels, plus helpers that place elements by their screen rect.

#include <gtest/gtest.h>

#include <string>

#include "engine/input/ScriptedInputSource.h"
#include "engine/loop/Engine.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/OverlayGui.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIImage.h"
#include "tests/support/EngineFixture.h"

namespace engine::testing {

class UIFixture : public engine::testing::EngineFixture {
protected:
    UIFixture() {
        Screen::Reset();
        OverlayGui::Reset();
        engine.SetInputSource(&input);
        canvasObject = UI::CreateElement("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
        canvas->Refresh();
    }
    ~UIFixture() override {
        Screen::Reset();
        OverlayGui::Reset();
    }

    RectTransform* Rt(SceneObject* o) { return static_cast<RectTransform*>(o->transform()); }

    // An element whose rect covers `screenRect` (pixels), anchored at its parent's lower left.
    SceneObject* Element(const std::string& name, Rect screenRect, Transform* parent = nullptr) {
        Transform* p = parent ? parent : canvasObject->transform();
        SceneObject* o = UI::CreateElement(name, p);
        RectTransform* rt = Rt(o);
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(screenRect.size());
        // Relative to the parent's lower-left corner in screen pixels.
        auto* pr = dynamic_cast<RectTransform*>(p);
        Vector2 origin = pr ? pr->worldRect().position() : Vector2();
        rt->SetAnchoredPosition(screenRect.position() - origin);
        return o;
    }
    // The same with an image that catches the pointer.
    UIImage* Image(const std::string& name, Rect screenRect, Transform* parent = nullptr) {
        return Element(name, screenRect, parent)->AddComponent<UIImage>();
    }

    ScriptedInputSource input;
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

// Rects compare within a thousandth of a pixel.
inline void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

}  // namespace engine::testing
