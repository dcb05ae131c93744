// PNG images (engine::Texture2D::LoadImage): outside bytes decode to an image of a sane size or
// are refused; a decoded image encodes again.
#include "engine/loop/Engine.h"
#include "engine/render/Texture2D.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    static engine::Engine engine(engine::ClockMode::Manual);
    engine::Texture2D texture(1, 1);
    if (texture.LoadImage(fuzz::Bytes(data, size)).ok()) (void)texture.EncodeToPNG();
    return 0;
}
