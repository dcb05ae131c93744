#include "engine/log/Debug.h"

int main() {
    engine::Debug::Log("hole");
    return 0;
}
