#include "PassParameterState.h"

namespace ui {

void PassParameterState::SetPassDefaults(std::int32_t pass)
{
    if (const auto defaults = engine::DefaultPassParameters(pass, SampleRate)) {
        Pass(pass) = *defaults;
    }
}

std::int32_t PassParameterState::NextPass() const
{
    const std::int32_t next = CurrentPass + 1;
    return next > PassCount ? 1 : next;
}

} // namespace ui
