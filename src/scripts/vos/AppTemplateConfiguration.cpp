/*
 * Creates the shared settings on the first getInstance() call; the static owns them, so callers
 * never delete the pointer.
 */
#include "scripts/vos/AppTemplateConfiguration.h"

#include <memory>

namespace tesmora {

AppTemplateConfiguration* AppTemplateConfiguration::getInstance()
{
    static const std::unique_ptr<AppTemplateConfiguration> instance = std::make_unique<AppTemplateConfiguration>();
    return instance.get();
}

} // namespace tesmora
