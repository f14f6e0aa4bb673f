// The exporters of platforms LMPV (8) and QNRS (4), registered with the dispatcher.
#pragma once

void RegisterLmpvQnrsExporters();
