#pragma once
// The command behind "替换并复制": checks its inputs, then runs the chosen
// mode. Values in, a result out; the caller shows it and writes the clipboard.

#include <optional>

#include "engine/picture_probe.h"
#include "engine/replace_request.h"
#include "engine/replace_result.h"
#include "engine/run_hooks.h"

namespace kelvane {

// The refused result when the request is not slice code and links; nothing
// when it may run. Cheap: the window asks before it starts a run.
std::optional<ReplaceResult> refuse(const ReplaceRequest& request);

// Checks the request, then runs its mode to the end: sequence_mode.h or
// smart_mode.h.
ReplaceResult run_replace(const ReplaceRequest& request, PictureProbe& probe, const RunHooks& hooks = {});

}  // namespace kelvane
