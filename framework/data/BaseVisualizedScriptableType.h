#pragma once
// BaseVisualizedScriptableType: a data item that is drawn where it lies, by instanced drawing
// with its own placement (the items of the instanced inventory).

#include "framework/data/BaseScriptableType.h"
#include "framework/drawing/VisualiserData.h"

namespace Tavik::Core {

class BaseVisualizedScriptableType : public BaseScriptableType {
public:
    VisualiserData::PositionData positionData;
};

}  // namespace Tavik::Core
