#pragma once
// BaseUIList<TRow, TData> and BaseUIListItem<TData>: screen lists whose rows are copies of one
// template row placed in the screen's layout. The template is hidden at creation and never
// shown; each row is a copy under the same parent, after the rows before it. Subclasses decide
// what to show and when to build (usually BuildList when the screen shows).

#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Tavik::UI {

template <class TData>
class BaseUIListItem : public engine::Component {
public:
    virtual void OnAdded(const TData& value) { data = value; }
    virtual void OnRemoved() {}
    virtual void Refresh() {}

protected:
    TData data{};
};

template <class TRow, class TData>
class BaseUIList : public engine::Component {
public:
    // The template row; its object is the template.
    engine::Ref<TRow> listItem;

    void Fields(engine::FieldVisitor& v) override { v("listItem", listItem); }

    const std::vector<engine::Ref<TRow>>& list() const { return list_; }

    void OnCreate() override {
        if (TRow* row = listItem.Get()) row->sceneObject()->SetActive(false);
    }

    // The base only clears; subclasses call it first and then add their rows.
    virtual void BuildList() { ClearList(); }

    virtual void RefreshListItems() {
        for (const engine::Ref<TRow>& row : list_)
            if (TRow* r = row.Get()) r->Refresh();
    }

protected:
    virtual void ClearList() {
        for (const engine::Ref<TRow>& row : list_) {
            if (TRow* r = row.Get()) {
                r->OnRemoved();
                engine::Destroy(r->sceneObject());
            }
        }
        list_.clear();
    }

    // One row for `value`: a copy of the template, activated (its creation runs now), told its
    // data and drawn. Nothing happens without a template.
    virtual void AddItem(const TData& value) {
        TRow* templateRow = listItem.Get();
        if (!templateRow) return;
        engine::SceneObject* original = templateRow->sceneObject();
        engine::SceneObject* copy = engine::Instantiate(original, original->transform()->parent());
        copy->transform()->SetAsLastSibling();
        copy->SetActive(true);
        TRow* row = copy->GetComponent<TRow>();
        if (!row) return;
        row->OnAdded(value);
        row->Refresh();
        list_.emplace_back(row);
    }

    std::vector<engine::Ref<TRow>> list_;
};

}  // namespace Tavik::UI
