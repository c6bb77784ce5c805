/*
 * Ties each UI component class to the name scene data uses for it; changing a string here breaks
 * data that still has the old one.
 */
#include "platform/ui/register_ui.h"

#include "platform/core/field_codecs.h"
#include "platform/media/audio_source.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/volume_setting.h"

namespace sk {

void registerUiTypes(TypeRegistry& types) {
    types.add<Text>("Text");
    types.add<Button>("Button");
    types.add<Image>("Image");
    types.add<UiRect>("UiRect");
    types.add<VolumeSetting>("VolumeSetting");
}

} // namespace sk
