#pragma once
// ISaveLoad: classes that save and load their state through the save store when their owner
// asks them to (type databases, characters, quests).

namespace Tavik::Core {

class ISaveLoad {
public:
    virtual ~ISaveLoad() = default;
    virtual void Save() = 0;
    virtual void Load() = 0;
};

}  // namespace Tavik::Core
