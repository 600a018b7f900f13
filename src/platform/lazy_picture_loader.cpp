/*
 * Forwards each picture load to the module LoadedCanvasModule returns.
 */
#include "platform/lazy_picture_loader.h"

#include "platform/canvas_module.h"

namespace zovk {

std::unique_ptr<Picture> LazyPictureLoader::LoadPicture(const std::string& path, std::string_view bytes) {
  return LoadedCanvasModule().LoadPicture(path, bytes);
}

}  // namespace zovk
