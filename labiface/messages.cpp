#include "labiface/messages.h"

namespace vo {

Messages::~Messages() = default;

} // namespace vo
