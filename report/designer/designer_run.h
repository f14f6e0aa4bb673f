// The design mode of the report program: the designer window on the template
// LastModule, until the operator closes it.
#pragma once

#include "report/designer/designer_hooks.h"
#include "report/startup.h"

namespace rpt {

// Runs the designer (ShowType 1 and any other value but the preview's) and returns
// the application's exit code.
int RunDesigner(const StartupState& start, DesignerHooks& hooks);

} // namespace rpt
