/*
 * Builds a wheel of prize labels and turns it to a requested value. Setup places the labels once
 * and records, for each, the rotation that brings it to the top. StartSpinning launches Spin,
 * which turns freely while targetvalue is -1; SetTargetValue ends that phase by writing the prize,
 * and Spin then slows towards the matching label. SetTargetValue itself finishes when Spin has
 * ended, which lets a caller wait for the landing.
 */
#include "rewards/ui/UISpinner.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/animation/Animator.h"
#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/resources/Application.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/UIText.h"
#include "rewards/SatsAPI.h"

ENGINE_REGISTER(BitCoinSDK::UISpinner, engine::Component);

namespace BitCoinSDK {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

std::string PlainNumber(float value) {
    // Anything past this test differs from a whole number by at least 0.0001, so one of its six
    // decimals is nonzero and the trimming below stops before the point.
    if (std::fabs(value - std::round(value)) < 1e-4f) return std::to_string(static_cast<long long>(std::round(value)));
    std::string text = std::to_string(value);
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

}  // namespace

// Interpolates linearly between keys, which must be in ascending x order. Times outside the keys
// take the nearest end value. With keys (0, 0) and (1, 1), time 0.25 gives 0.25; two keys at the
// same x return the later y instead of dividing by zero.
float SpinCurve::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().x) return keys.front().y;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (time <= keys[i].x) {
            const engine::Vector2 a = keys[i - 1], b = keys[i];
            const float span = b.x - a.x;
            return span <= 0.0f ? b.y : a.y + (b.y - a.y) * (time - a.x) / span;
        }
    }
    return keys.back().y;
}

float UISpinner::CurrentAngle() const {
    // The remainder keeps its sign, so -30 has to be lifted to 330.
    const double wrapped = std::fmod(angle_, 360.0);
    return static_cast<float>(wrapped < 0 ? wrapped + 360.0 : wrapped);
}

void UISpinner::TurnBy(float degrees) {
    angle_ += degrees;
    if (rotator) rotator->transform()->SetLocalEulerAngles({0.0f, 0.0f, CurrentAngle()});
}

bool UISpinner::spinRunning() const { return t.IsRunning(); }

void UISpinner::Setup(const std::vector<float>& values) {
    // Later calls are ignored, so the first values stay on the wheel. A missing template returns
    // before the flag is set, and a later call can still succeed.
    if (_setup || !labelTemplate) return;
    _setup = true;
    if (centre && distance) radius = (centre->transform()->position() - distance->transform()->position()).magnitude();
    const engine::Vector3 middle = centre ? centre->transform()->position() : transform()->position();
    const engine::Vector3 own = transform()->position();
    const std::size_t n = values.size();
    for (std::size_t k = 0; k < n; ++k) {
        engine::SceneObject* label = engine::Instantiate(labelTemplate->sceneObject());
        label->SetActive(true);
        if (auto* text = label->GetComponent<engine::UIText>()) text->text = PlainNumber(values[k]);
        engine::Transform* lt = label->transform();
        if (lt->childCount() > 0 && lt->GetChild(0)->sceneObject()->name == "Special") {
            lt->GetChild(0)->sceneObject()->SetActive(values[k] == 100.0f);
        }
        const float angle = FAKE_OFFSET_DELETE_ME + static_cast<float>(k) * 360.0f / static_cast<float>(n);
        const engine::Vector3 at{middle.x + radius * std::cos(angle * kDegrees), middle.y + radius * std::sin(angle * kDegrees),
                                 middle.z};
        lt->SetPosition(at);
        const engine::Vector3 away = at - own;
        const float facing = std::atan2(away.y, away.x) / kDegrees - 90.0f;  // up points away from the wheel
        lt->SetRotation(engine::Quaternion::Euler(0.0f, 0.0f, facing));
        if (rotator) lt->SetParent(rotator->transform(), true);
        lt->SetLocalScale(engine::Vector3::one());
        // With eight values and an offset of 0, labels stand 45 degrees apart. The one at 45
        // degrees gets a target of 45, since turning by that much puts it at 90 degrees, the top.
        tokens.push_back({values[k], label, 90.0f - angle});
    }
    // Sorting ranks the prizes for the icons; each token carries its own angle, so its order no
    // longer needs to match the wheel.
    std::stable_sort(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
    for (std::size_t r = 0; r < tokens.size(); ++r) {
        // Eight ranks map to children 1, 1, 2, 2, 3, 4, 5 and 6. Child 0 is left alone because it
        // may be the "Special" one handled above.
        const std::size_t icon = r < 2 ? 1 : r < 4 ? 2 : r - 1;
        engine::Transform* lt = tokens[r].label ? tokens[r].label->transform() : nullptr;
        if (!lt) continue;
        for (std::size_t c = 1; c < lt->childCount(); ++c) lt->GetChild(c)->sceneObject()->SetActive(c == icon);
    }
}

void UISpinner::StartSpinning() {
    engine::Debug::Log("Starting wheel spin...");
    if (!t.IsRunning()) t = StartRoutine(Spin());
}

void UISpinner::StopSpinning() {
    if (t.IsRunning()) StopRoutine(t);
    t = {};
    // A stopped routine never reaches its own reset, and a flag left true would make the next Spin
    // return at once.
    isSpinning = false;
    targetvalue = -1.0f;
    if (spinningCoin) spinningCoin->SetBool("Spin", false);
}

engine::Routine UISpinner::SetTargetValue(float value) {
    targetvalue = value;
    engine::Ref<UISpinner> self(this);
    while (self && self->t.IsRunning()) co_await engine::NextFrame{};
}

engine::Routine UISpinner::Spin() {
    if (isSpinning) co_return;
    isSpinning = true;
    if (needleAnimator) needleAnimator->Play("NeedleAnim", 0, 0.0f);
    if (spinningCoin) spinningCoin->SetBool("Spin", true);

    while (targetvalue == -1.0f) {
        if (!engine::Application::isPlaying()) {
            angle_ = 0;
            TurnBy(0);
            co_return;
        }
        const float dt = engine::Time::deltaTime();
        // Speed grows by maxRotationSpeed per second, so a wheel at rest needs about one second to
        // reach the limit.
        rotationSpeed = std::clamp(rotationSpeed + dt * maxRotationSpeed, 0.0f, maxRotationSpeed);
        TurnBy(dt * rotationSpeed);
        co_await engine::NextFrame{};
    }

    SpinnerValueToken* token = nullptr;
    for (auto& candidate : tokens) {
        if (candidate.value == targetvalue) {
            token = &candidate;
            break;
        }
    }
    if (!token && !tokens.empty()) {
        // A prize that is not on the wheel is written onto a random label.
        token = &tokens[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(tokens.size())))];
        // The label keeps its angle, and storing the value lets a later prize of the same amount
        // find it.
        token->value = targetvalue;
        if (token->label) {
            if (auto* text = token->label->GetComponent<engine::UIText>()) text->text = PlainNumber(targetvalue);
        }
    }
    // Two extra turns keep the target ahead of the wheel. From 30 degrees, a label with target 45
    // gives 765, a path of 735 degrees.
    const float finalAngle = (token ? token->targetAngle : 90.0f) + 720.0f;
    const float current = CurrentAngle();
    const float total = std::fabs(finalAngle - current);
    float progress = current;
    float speed = 1000.0f;
    if (spinningCoin) spinningCoin->SetBool("Spin", false);
    // Progress is counted apart from the wrapped angle so that it can pass 360. The speed limit
    // ends the loop when the curve falls near zero before the angle is reached.
    while (progress < finalAngle && speed > 2.0f) {
        if (!engine::Application::isPlaying()) {
            angle_ = 0;
            TurnBy(0);
            co_return;
        }
        const float dt = engine::Time::deltaTime();
        // The curve is read from 1 at the start down towards 0: with 367.5 of 735 degrees left it
        // is evaluated at 0.5.
        const float remaining = total > 0 ? std::fabs(finalAngle - progress) / total : 0.0f;
        speed = maxRotationSpeed * std::clamp(slowDownCurve.Evaluate(remaining), 0.0f, 1.0f);
        TurnBy(speed * dt);
        progress += speed * dt;
        co_await engine::NextFrame{};
    }

    // Without a game record the prize is not added here: the backend credited it, and its
    // next game-data reply brings the balance with it.
    if (SatsAPI::localGameData) {
        SatsAPI::localGameData->Satoshi += targetvalue;
        SatsAPI::onGotGameData.Invoke();
    }
    t = {};
    isSpinning = false;
    // Back to -1 so that the next spin turns freely until it gets its own prize.
    targetvalue = -1.0f;
}

void UISpinner::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("rotator", rotator);
    v("centre", centre);
    v("distance", distance);
    v("labelTemplate", labelTemplate);
    v("maxRotationSpeed", maxRotationSpeed);
    v("FAKE_OFFSET_DELETE_ME", FAKE_OFFSET_DELETE_ME);
    v("slowDownCurve", slowDownCurve);
    v("needleAnimator", needleAnimator);
    v("spinningCoin", spinningCoin);
}

}  // namespace BitCoinSDK
